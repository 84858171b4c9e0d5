/*
 * Turns one UTF-8 paragraph into glyphs measured in ems, so the result serves any font size.
 * shapeParagraph decodes the text, gives each character a face, script and bidi level, shapes each
 * stretch where all three agree, then folds the glyph advances back onto the characters. Glyphs
 * point to characters by cluster, an index into the filtered text. findLineBreaks comes later and
 * relies on the cluster flags set by shapeParagraph. Shaping shares one HarfBuzz buffer, so calls
 * must not overlap.
 */
#include "engine/ui/TextShaper.h"

#include <hb.h>
#include <unicode/uchar.h>

#include "engine/ui/Font.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/TextAnalysis.h"
#include "engine/ui/TextLayout.h"

namespace engine {
namespace {

constexpr float kTabSpaces = 4;

// Spaces that end a line without being drawn there (not the no-break ones).
bool isBreakingSpace(char32_t c) {
    // ICU counts U+00A0, U+2007 and U+202F as white space too, so these no-break spaces are
    // excluded by hand.
    return c == U' ' || c == U'\t' ||
           (c != 0xA0 && c != 0x2007 && c != 0x202F && u_isUWhiteSpace(static_cast<UChar32>(c)));
}

// Characters drawn as part of the one before them: combining marks, joiners, variation selectors.
bool attaches(char32_t c) {
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_COMBINING_SPACING_MARK ||
           u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_MODIFIER);
}

std::vector<int> facesOf(Font& font, std::u32string_view text) {
    std::vector<int> faces(text.size(), 0);
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c < 0x80) continue;  // the first typeface has all of ASCII
        // faces[i - 1] may itself be inherited, so a letter with several marks keeps one face
        // throughout. A change of face would cut the run there, and the mark would be shaped apart
        // from its letter.
        if (i > 0 && attaches(c)) {
            const FontFace* before = font.face(faces[i - 1]);
            // Default-ignorable characters such as U+200D have no ink of their own, so they stay
            // even with a face that lacks them.
            if (before && (before->covers(c) ||
                           u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT))) {
                faces[i] = faces[i - 1];
                continue;
            }
        }
        faces[i] = font.faceFor(c);
    }
    return faces;
}

// Each character's script, with characters of every script (spaces, digits, punctuation) and
// marks taking the script of the text around them.
std::vector<hb_script_t> scriptsOf(std::u32string_view text) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(text.size(), HB_SCRIPT_COMMON);
    hb_script_t last = HB_SCRIPT_COMMON;
    size_t firstReal = text.size();
    for (size_t i = 0; i < text.size(); ++i) {
        const hb_script_t s = hb_unicode_script(unicode, text[i]);
        if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) {
            last = s;
            if (firstReal == text.size()) firstReal = i;
        }
        scripts[i] = last;
    }
    // Characters before the first real script take that script: in "1. a" the first three become
    // Latin and need no run of their own. Without any real script firstReal stays text.size(), the
    // loop does nothing and all remain common.
    for (size_t i = 0; i < firstReal && firstReal < text.size(); ++i) scripts[i] = scripts[firstReal];
    return scripts;
}

// Made once and kept for reuse; each run clears the contents of the one before.
hb_buffer_t* buffer() {
    static hb_buffer_t* made = hb_buffer_create();
    return made;
}

void shapeRun(Font& font, int faceIndex, hb_script_t script, ShapedParagraph& out, ShapedRun& run,
              const std::vector<bool>& tabs) {
    const FontFace* face = font.face(faceIndex);
    run.first = out.glyphs.size();
    // A run without a face adds no glyphs, so its characters keep a zero advance and never become
    // cluster starts.
    if (!face) return;
    hb_buffer_t* b = buffer();
    hb_buffer_clear_contents(b);
    // The whole paragraph goes in with the run as a window on it: HarfBuzz sees the neighbouring
    // letters as context for joining, and cluster values come back as paragraph indices rather
    // than run indices.
    hb_buffer_add_utf32(b, reinterpret_cast<const uint32_t*>(out.text.data()), static_cast<int>(out.text.size()),
                        run.start, static_cast<int>(run.end - run.start));
    hb_buffer_set_direction(b, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(b, script);
    // Direction and script are already set, so this only fills in the language.
    hb_buffer_guess_segment_properties(b);
    hb_shape(face->hbFont(), b, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &count);
    const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(b, &count);
    const float perUnit = 1.0f / face->unitsPerEm();
    for (unsigned i = 0; i < count; ++i) {
        ShapedGlyph g;
        g.key = Font::glyphKey(faceIndex, info[i].codepoint);
        g.cluster = info[i].cluster;
        g.advance = static_cast<float>(position[i].x_advance) * perUnit;
        // A tab was shaped as a space, so a space of 0.25 em gives a tab of 1 em.
        if (g.cluster < tabs.size() && tabs[g.cluster]) g.advance *= kTabSpaces;
        g.xOffset = static_cast<float>(position[i].x_offset) * perUnit;
        g.yOffset = static_cast<float>(position[i].y_offset) * perUnit;
        // Glyph 0 is a font's missing glyph.
        if (info[i].codepoint == 0) ++out.missingGlyphs;
        out.glyphs.push_back(g);
    }
    run.count = out.glyphs.size() - run.first;
}

}  // namespace

std::unique_ptr<ShapedParagraph> shapeParagraph(Font& font, std::string_view paragraph) {
    auto out = std::make_unique<ShapedParagraph>();
    std::vector<bool> tabs;
    // tabs grows in step with the text, so both share one index; skipped control characters enter
    // neither.
    for (char32_t c : decodeUtf8(paragraph)) {
        if (c < 0x20 && c != U'\t') continue;
        if (c == 0x7F) continue;
        tabs.push_back(c == U'\t');
        out->text.push_back(c == U'\t' ? U' ' : c);
    }
    const std::u32string& text = out->text;
    const size_t n = text.size();
    out->advances.assign(n, 0);
    out->flags.assign(n, 0);
    if (n == 0) return out;

    const std::vector<int> faces = facesOf(font, text);
    const std::vector<hb_script_t> scripts = scriptsOf(text);
    const std::vector<uint8_t> levels = bidiLevels(text);
    // Runs are cut and stored in logical order; putting them in visual order has to wait until
    // lines are known.
    for (uint32_t start = 0; start < n;) {
        uint32_t end = start + 1;
        while (end < n && faces[end] == faces[start] && scripts[end] == scripts[start] && levels[end] == levels[start])
            ++end;
        ShapedRun run;
        run.start = start;
        run.end = end;
        run.level = levels[start];
        shapeRun(font, faces[start], scripts[start], *out, run, tabs);
        out->runs.push_back(run);
        start = end;
    }

    // If "ffi" becomes one ligature of width w, the advances are {w, 0, 0} and only the first
    // character is a cluster start. A letter and mark sharing a cluster add their advances
    // together.
    for (const ShapedGlyph& g : out->glyphs) {
        if (g.cluster >= n) continue;
        out->advances[g.cluster] += g.advance;
        out->flags[g.cluster] |= ShapedParagraph::kClusterStart;
    }
    // The stored width stops at the last character that is not a breaking space: advances 0.5, 0.5
    // and a final space of 0.3 give 1.0, not 1.3.
    float width = 0, inked = 0;
    for (size_t i = 0; i < n; ++i) {
        if (isBreakingSpace(text[i])) out->flags[i] |= ShapedParagraph::kSpace;
        width += out->advances[i];
        if (!(out->flags[i] & ShapedParagraph::kSpace)) inked = width;
    }
    out->width = inked;
    return out;
}

void findLineBreaks(ShapedParagraph& paragraph) {
    if (paragraph.breaksFound) return;
    paragraph.breaksFound = true;
    const std::vector<bool> breaks = lineBreakOpportunities(paragraph.text);
    // An opportunity inside a cluster is dropped, since breaking there would split characters that
    // share glyphs.
    for (size_t i = 0; i < breaks.size(); ++i)
        if (breaks[i] && (paragraph.flags[i] & ShapedParagraph::kClusterStart))
            paragraph.flags[i] |= ShapedParagraph::kBreakBefore;
}

}  // namespace engine
