#include "engine/ui/GlyphAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/FontFace.h"

namespace engine {
namespace {

constexpr int kAtlasWidth = 512;
constexpr int kGlyphPadding = 1;  // keeps bilinear sampling from bleeding into neighbours
constexpr int kMaxAtlasHeight = 4096;

}  // namespace

GlyphAtlas::GlyphAtlas(Font& font, int pixelSize)
    : _font(font), _pixelSize(pixelSize), _texture(std::make_shared<Texture>(kAtlasWidth, 64)) {
    _texture->name = "glyphs " + std::to_string(pixelSize) + "px";
    // White everywhere: the coverage is the alpha, the label's colour tints it.
    _texture->fill({255, 255, 255, 0});
}

bool GlyphAtlas::place(int w, int h, int& x, int& y) {
    if (w > kAtlasWidth) return false;
    if (_shelfX + w > kAtlasWidth) {
        _shelfY += _shelfHeight;
        _shelfX = 0;
        _shelfHeight = 0;
    }
    while (_shelfY + h > _texture->height()) {
        if (_texture->height() * 2 > kMaxAtlasHeight) return false;
        grow();
    }
    x = _shelfX;
    y = _shelfY;
    _shelfX += w;
    _shelfHeight = std::max(_shelfHeight, h);
    return true;
}

void GlyphAtlas::grow() {
    // Rows are bottom-up and glyphs are packed from the bottom, so doubling the height keeps
    // every glyph where it is.
    std::vector<uint8_t> old = _texture->pixels();
    const int oldHeight = _texture->height();
    _texture->reinitialize(kAtlasWidth, oldHeight * 2);
    _texture->fill({255, 255, 255, 0});
    std::memcpy(_texture->pixels().data(), old.data(), old.size());
    _texture->gpuDirty(true);
}

const AtlasGlyph& GlyphAtlas::glyph(uint32_t key) {
    if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second;
    AtlasGlyph& g = _glyphs[key];
    const FontFace* source = _font.face(Font::keyFace(key));
    if (!source) return g;
    auto face = static_cast<FT_Face>(source->ftFace());
    // Faces are shared between the atlases of every size: each sets its own before it renders.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(_pixelSize)) != 0) return g;
    if (FT_Load_Glyph(face, Font::keyGlyph(key), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return g;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) return g;
    const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
    int x = 0, y = 0;
    if (!place(w + kGlyphPadding, h + kGlyphPadding, x, y)) {
        Log::error("Glyph atlas full at " + std::to_string(_pixelSize) + " px: a glyph is left out");
        return g;
    }
    auto& pixels = _texture->pixels();
    for (int row = 0; row < h; ++row) {
        // FreeType rows run top-down; the texture's run bottom-up.
        const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        uint8_t* dst = pixels.data() + (static_cast<size_t>(y + h - 1 - row) * kAtlasWidth + x) * 4;
        for (int col = 0; col < w; ++col) dst[col * 4 + 3] = src[col];
    }
    _texture->gpuDirty(true);
    g = {x, y, w, h, face->glyph->bitmap_left, face->glyph->bitmap_top};
    return g;
}

}  // namespace engine
