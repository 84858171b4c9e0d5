#pragma once
// The UI's typeface for a style, as desktop toolkits draw text: DejaVu Sans first, and for a
// character it lacks the installed font that fontconfig finds for it (looked up once per such
// character, then kept). Text is shaped with HarfBuzz per paragraph and kept shaped for when it
// shows again; metrics are unhinted, so a label measures the same at any screen size. Per pixel
// size, one atlas texture holds the rasterised glyphs of every face.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/ShapedText.h"
#include "engine/ui/TextLabel.h"

namespace engine {

class FontFace;

class Font {
public:
    // The faces for a style, the first opened on first use; nullptr (logged once) when the first
    // typeface is missing.
    static Font* get(FontStyle style);

    ~Font();
    float ascender() const { return _ascender; }    // em
    float descender() const { return _descender; }  // negative
    float lineHeight() const { return _lineHeight; }
    bool bold() const { return _bold; }

    GlyphAtlas& atlas(int pixelSize);

    // A glyph of any face in one number: the face's place in the font above, its glyph below.
    static uint32_t glyphKey(int face, uint32_t glyph) { return static_cast<uint32_t>(face) << 16 | (glyph & 0xFFFF); }
    static int keyFace(uint32_t key) { return static_cast<int>(key >> 16); }
    static uint32_t keyGlyph(uint32_t key) { return key & 0xFFFF; }

    // nullptr for a place no face holds.
    const FontFace* face(int index) const;
    // The face that draws a character: the first typeface when it has it, else the fallback
    // fontconfig names for it; the first typeface (its missing glyph) when none installed does.
    int faceFor(char32_t codepoint);

    // One paragraph (no '\n') of UTF-8, shaped; kept while it is among the recently shaped.
    ShapedParagraph& shaped(std::string_view paragraph);

private:
    Font(std::unique_ptr<FontFace> first, bool bold);
    int fallbackFor(char32_t codepoint);

    std::vector<std::unique_ptr<FontFace>> _faces;
    bool _bold;
    float _ascender, _descender, _lineHeight;
    std::unordered_map<char32_t, int> _fallbacks;  // characters the first typeface lacks
    ShapeCache _shaped;
    std::map<int, std::unique_ptr<GlyphAtlas>> _atlases;
};

}  // namespace engine
