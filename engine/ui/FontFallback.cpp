/*
 * Asks fontconfig for font files: one that draws a given character, or the one installed under a
 * family name. Both searches build a pattern with query(), complete it with substitute() and turn
 * the chosen font into a path and face index with fileOf(). They share one configuration, loaded
 * on first use, and find nothing when it cannot be loaded.
 */
#include "engine/ui/FontFallback.h"

// The desktop asks fontconfig; a page has no installed fonts to ask about (FontFallbackCarried.cpp).
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>

#include <memory>

#include "engine/core/Log.h"

namespace engine {
namespace {

FcConfig* config() {
    static FcConfig* loaded = [] {
        FcConfig* c = FcInitLoadConfigAndFonts();
        if (!c) Log::error("fontconfig could not load its configuration: no fallback fonts");
        return c;
    }();
    return loaded;
}

// These deleters release fontconfig's objects on the early returns of the searches.
struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct CharSetFree {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

Pattern query(const std::string& family, bool bold) {
    Pattern p(FcPatternCreate());
    if (!p) return p;
    FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(p.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(p.get(), FC_SCALABLE, FcTrue);
    return p;
}

// Fills in what the user's configuration says (aliases, the language from the environment).
bool substitute(FcPattern* p) {
    if (!FcConfigSubstitute(config(), p, FcMatchPattern)) return false;
    FcDefaultSubstitute(p);
    return true;
}

// The path belongs to the pattern, so it is copied into the FontFile before the pattern can be
// freed. A missing index means face 0.
std::optional<FontFile> fileOf(FcPattern* font) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return FontFile{reinterpret_cast<const char*>(file), index};
}

// A property the font does not state counts in its favour: an explicit colour flag or an explicit
// non-scalable flag rules it out.
bool drawable(FcPattern* font) {
    FcBool flag = FcFalse;
    if (FcPatternGetBool(font, FC_COLOR, 0, &flag) == FcResultMatch && flag) return false;
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &flag) == FcResultMatch && !flag) return false;
    return true;
}

}  // namespace

std::optional<FontFile> findFallbackFont(char32_t codepoint, const std::string& family, bool bold) {
    if (!config()) return std::nullopt;
    Pattern p = query(family, bold);
    std::unique_ptr<FcCharSet, CharSetFree> wanted(FcCharSetCreate());
    if (!p || !wanted || !FcCharSetAddChar(wanted.get(), codepoint)) return std::nullopt;
    FcPatternAddCharSet(p.get(), FC_CHARSET, wanted.get());
    if (!substitute(p.get())) return std::nullopt;
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FontSetFree> sorted(FcFontSort(config(), p.get(), FcFalse, nullptr, &result));
    if (!sorted) return std::nullopt;
    // The sort weighs family, weight and language too, so its best entry may still lack the
    // character; the first one that has it and is drawable wins.
    for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcCharSet* covered = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &covered) != FcResultMatch || !covered) continue;
        if (!FcCharSetHasChar(covered, codepoint) || !drawable(font)) continue;
        return fileOf(font);
    }
    return std::nullopt;
}

std::optional<FontFile> findFontFile(const std::string& family, bool bold) {
    if (!config()) return std::nullopt;
    Pattern p = query(family, bold);
    if (!p || !substitute(p.get())) return std::nullopt;
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(config(), p.get(), &result));
    if (!match) return std::nullopt;
    // fontconfig answers with its closest font even when the family is not installed, so the name
    // is compared; otherwise an unrelated font would pass for the requested one.
    FcChar8* found = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &found) != FcResultMatch || !found ||
        family != reinterpret_cast<const char*>(found))
        return std::nullopt;
    int weight = 0;
    FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
    // Semibold (180) counts as regular, bold (200) and heavier as bold. A family without a bold
    // file thus yields nothing for bold, and the caller can try elsewhere.
    if ((weight >= FC_WEIGHT_BOLD) != bold) return std::nullopt;
    return fileOf(match.get());
}

}  // namespace engine

#endif  // __EMSCRIPTEN__
