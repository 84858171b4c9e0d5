#pragma once
// The UI's typeface through FreeType: metrics for laying text out (unhinted, so a label measures
// the same at any screen size) and, per pixel size, an atlas texture of rasterised glyphs.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/ui/TextLabel.h"

namespace engine {

class Texture;

// A glyph in an atlas: its pixel rectangle there and where it sits against the pen (pixels,
// y up from the baseline to the bitmap's top).
struct AtlasGlyph {
    int x = 0, y = 0, width = 0, height = 0;
    int left = 0, top = 0;
};

class GlyphAtlas {
public:
    GlyphAtlas(void* face, int pixelSize);
    int pixelSize() const { return _pixelSize; }
    // Rasterises on first use; a glyph that cannot be rendered is empty.
    const AtlasGlyph& glyph(uint32_t index);
    const std::shared_ptr<Texture>& texture() const { return _texture; }

private:
    bool place(int w, int h, int& x, int& y);
    void grow();

    void* _face;
    int _pixelSize;
    std::shared_ptr<Texture> _texture;
    std::unordered_map<uint32_t, AtlasGlyph> _glyphs;
    int _shelfX = 0, _shelfY = 0, _shelfHeight = 0;
};

class Font {
public:
    // The face for a style, opened on first use; nullptr (logged once) when its file is missing.
    static Font* get(FontStyle style);
    static std::string filePath(FontStyle style);

    ~Font();
    uint32_t glyphIndex(char32_t codepoint) const;
    // In em units (1 = the font size).
    float advance(uint32_t glyph);
    float kerning(uint32_t left, uint32_t right) const;
    float ascender() const { return _ascender; }
    float descender() const { return _descender; }  // negative
    float lineHeight() const { return _lineHeight; }

    GlyphAtlas& atlas(int pixelSize);

private:
    Font(void* face);
    void* _face;
    float _ascender, _descender, _lineHeight, _unitsPerEm;
    bool _hasKerning;
    std::unordered_map<uint32_t, float> _advances;
    std::map<int, std::unique_ptr<GlyphAtlas>> _atlases;
};

}  // namespace engine
