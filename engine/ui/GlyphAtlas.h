#pragma once
// Rasterised glyphs of one font, at one pixel size, packed into one texture: every face of the
// font (its first typeface and the fallbacks) shares it, so a label is one draw.
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace engine {

class Font;
class Texture;

// A glyph in an atlas: its pixel rectangle there and where it sits against the pen (pixels,
// y up from the baseline to the bitmap's top).
struct AtlasGlyph {
    int x = 0, y = 0, width = 0, height = 0;
    int left = 0, top = 0;
};

class GlyphAtlas {
public:
    GlyphAtlas(Font& font, int pixelSize);
    int pixelSize() const { return _pixelSize; }
    // A glyph by its key in the font (see Font::glyphKey). Rasterises on first use; a glyph that
    // cannot be rendered is empty.
    const AtlasGlyph& glyph(uint32_t key);
    const std::shared_ptr<Texture>& texture() const { return _texture; }

private:
    bool place(int w, int h, int& x, int& y);
    void grow();

    Font& _font;
    int _pixelSize;
    std::shared_ptr<Texture> _texture;
    std::unordered_map<uint32_t, AtlasGlyph> _glyphs;
    int _shelfX = 0, _shelfY = 0, _shelfHeight = 0;
};

}  // namespace engine
