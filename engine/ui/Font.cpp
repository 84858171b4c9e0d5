#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

constexpr int kAtlasWidth = 512;
constexpr int kGlyphPadding = 1;  // keeps bilinear sampling from bleeding into neighbours
constexpr int kMaxAtlasHeight = 4096;

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            Log::error("FreeType could not be initialised: text labels draw nothing");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return lib;
}

FT_Face asFace(void* f) { return static_cast<FT_Face>(f); }

}  // namespace

std::string Font::filePath(FontStyle style) {
    return style == FontStyle::Bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                                    : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

Font* Font::get(FontStyle style) {
    struct Slot {
        std::unique_ptr<Font> font;
        bool tried = false;
    };
    static Slot slots[2];
    Slot& slot = slots[style == FontStyle::Bold ? 1 : 0];
    if (!slot.tried) {
        slot.tried = true;
        FT_Face face = nullptr;
        const std::string path = filePath(style);
        if (!library() || FT_New_Face(library(), path.c_str(), 0, &face) != 0) {
            Log::error("Font not found: " + path + " (text labels draw nothing)");
        } else {
            slot.font.reset(new Font(face));
        }
    }
    return slot.font.get();
}

Font::Font(void* face) : _face(face) {
    FT_Face f = asFace(face);
    _unitsPerEm = f->units_per_EM > 0 ? static_cast<float>(f->units_per_EM) : 2048.0f;
    _ascender = static_cast<float>(f->ascender) / _unitsPerEm;
    _descender = static_cast<float>(f->descender) / _unitsPerEm;
    _lineHeight = static_cast<float>(f->height) / _unitsPerEm;
    _hasKerning = FT_HAS_KERNING(f);
}

Font::~Font() {
    _atlases.clear();
    FT_Done_Face(asFace(_face));
}

uint32_t Font::glyphIndex(char32_t codepoint) const { return FT_Get_Char_Index(asFace(_face), codepoint); }

float Font::advance(uint32_t glyph) {
    if (auto it = _advances.find(glyph); it != _advances.end()) return it->second;
    float a = 0;
    if (FT_Load_Glyph(asFace(_face), glyph, FT_LOAD_NO_SCALE) == 0)
        a = static_cast<float>(asFace(_face)->glyph->advance.x) / _unitsPerEm;
    _advances[glyph] = a;
    return a;
}

float Font::kerning(uint32_t left, uint32_t right) const {
    if (!_hasKerning || left == 0 || right == 0) return 0;
    FT_Vector k{};
    if (FT_Get_Kerning(asFace(_face), left, right, FT_KERNING_UNSCALED, &k) != 0) return 0;
    return static_cast<float>(k.x) / _unitsPerEm;
}

GlyphAtlas& Font::atlas(int pixelSize) {
    auto& slot = _atlases[pixelSize];
    if (!slot) slot = std::make_unique<GlyphAtlas>(_face, pixelSize);
    return *slot;
}

GlyphAtlas::GlyphAtlas(void* face, int pixelSize)
    : _face(face), _pixelSize(pixelSize), _texture(std::make_shared<Texture>(kAtlasWidth, 64)) {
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

const AtlasGlyph& GlyphAtlas::glyph(uint32_t index) {
    if (auto it = _glyphs.find(index); it != _glyphs.end()) return it->second;
    AtlasGlyph& g = _glyphs[index];
    FT_Face face = asFace(_face);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(_pixelSize)) != 0) return g;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return g;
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
