/*
 * Opens one font per style and serves the faces, shaped paragraphs and glyph atlases that text
 * needs from it. The first typeface sits at index 0 of _faces; fallbacks are appended as
 * characters call for them and keep their place, because that index is cached per character and
 * forms the upper part of a glyph key. shaped() and atlas() fill their caches on a miss.
 */
#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/FontFallback.h"
#include "engine/ui/TextShaper.h"

namespace engine {
namespace {

constexpr const char* kFamily = "DejaVu Sans";
constexpr size_t kShapedParagraphs = 2048;
constexpr size_t kMaxFaces = 64;

// Where Debian puts the first typeface, for when fontconfig does not know it by name.
std::string knownPath(bool bold) {
    return bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// At least four hex digits: 0xE9 gives U+00E9, 0x1F600 gives U+1F600.
std::string codepointName(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

}  // namespace

Font* Font::get(FontStyle style) {
    struct Slot {
        std::unique_ptr<Font> font;
        bool tried = false;
    };
    static Slot slots[2];
    const bool bold = style == FontStyle::Bold;
    Slot& slot = slots[bold ? 1 : 0];
    if (!slot.tried) {
        // Set before the attempt, so a missing font is searched for and logged once per style;
        // later calls return nullptr straight away.
        slot.tried = true;
        const FontFile file = findFontFile(kFamily, bold).value_or(FontFile{knownPath(bold), 0});
        if (auto face = FontFace::open(file.path, file.index)) slot.font.reset(new Font(std::move(face), bold));
        else
            Log::error(std::string("Font ") + kFamily + (bold ? " Bold" : "") + " not found: text labels draw nothing");
    }
    return slot.font.get();
}

Font::Font(std::unique_ptr<FontFace> first, bool bold) : _bold(bold), _shaped(kShapedParagraphs) {
    auto f = static_cast<FT_Face>(first->ftFace());
    const float upem = first->unitsPerEm();
    // Font units to em: an ascender of 1536 in a 2048-unit face becomes 0.75.
    _ascender = static_cast<float>(f->ascender) / upem;
    _descender = static_cast<float>(f->descender) / upem;
    _lineHeight = static_cast<float>(f->height) / upem;
    _faces.push_back(std::move(first));
}

Font::~Font() {
    // Atlases refer back to this font and rasterise through its faces, so they go first.
    _atlases.clear();
    _faces.clear();
}

const FontFace* Font::face(int index) const {
    return index >= 0 && static_cast<size_t>(index) < _faces.size() ? _faces[static_cast<size_t>(index)].get()
                                                                    : nullptr;
}

int Font::faceFor(char32_t codepoint) {
    if (_faces.front()->covers(codepoint)) return 0;
    if (auto it = _fallbacks.find(codepoint); it != _fallbacks.end()) return it->second;
    // A result of 0 is cached as well, so a character without a fallback costs one lookup, not one
    // per use.
    return _fallbacks[codepoint] = fallbackFor(codepoint);
}

int Font::fallbackFor(char32_t codepoint) {
    const std::optional<FontFile> file = findFallbackFont(codepoint, kFamily, _bold);
    if (!file) {
        Log::info("No installed font draws " + codepointName(codepoint) + ": it shows as a missing glyph");
        return 0;
    }
    // Characters drawn by the same file share one face. The finder's idea of coverage can differ
    // from FreeType's, hence covers() is asked again; 0 means the first typeface's missing glyph.
    for (size_t i = 0; i < _faces.size(); ++i)
        if (_faces[i]->path() == file->path && _faces[i]->index() == file->index)
            return _faces[i]->covers(codepoint) ? static_cast<int>(i) : 0;
    if (_faces.size() >= kMaxFaces) return 0;
    std::unique_ptr<FontFace> face = FontFace::open(file->path, file->index);
    if (!face || !face->covers(codepoint)) return 0;
    Log::info("Font fallback for " + codepointName(codepoint) + ": " + quoteForLog(file->path));
    _faces.push_back(std::move(face));
    return static_cast<int>(_faces.size() - 1);
}

ShapedParagraph& Font::shaped(std::string_view paragraph) {
    if (ShapedParagraph* known = _shaped.find(paragraph)) return *known;
    return *_shaped.add(paragraph, shapeParagraph(*this, paragraph));
}

GlyphAtlas& Font::atlas(int pixelSize) {
    auto& slot = _atlases[pixelSize];
    if (!slot) slot = std::make_unique<GlyphAtlas>(*this, pixelSize);
    return *slot;
}

}  // namespace engine
