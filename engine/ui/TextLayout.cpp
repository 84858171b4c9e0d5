#include "engine/ui/TextLayout.h"

#include <algorithm>

#include "engine/ui/TextShaper.h"

namespace engine {

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F, extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F, extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07, extra = 3;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= text.size()) {
                ok = false;
                break;
            }
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (next & 0x3F);
        }
        static constexpr char32_t smallest[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < smallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;  // resynchronise on the next byte
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

namespace {

// A line of a paragraph: its code points, trailing spaces left out.
struct LineSpan {
    uint32_t start, end;
};

uint32_t withoutTrailingSpaces(const ShapedParagraph& p, uint32_t start, uint32_t end) {
    while (end > start && (p.flags[end - 1] & ShapedParagraph::kSpace)) --end;
    return end;
}

// Widths are sums of the same advances in different orders: a line measured to fit exactly must
// not wrap on the last bit of a float.
constexpr float kFitSlack = 1e-3f;

// Greedy, as a text field wraps: as much on a line as fits, broken at the last opportunity
// before the first character that does not fit; a line without one breaks before that character.
std::vector<LineSpan> wrap(ShapedParagraph& p, float fontSize, float maxWidth) {
    const auto n = static_cast<uint32_t>(p.text.size());
    if (maxWidth <= 0 || p.width * fontSize <= maxWidth + kFitSlack) return {{0, withoutTrailingSpaces(p, 0, n)}};
    findLineBreaks(p);
    std::vector<LineSpan> lines;
    uint32_t lineStart = 0, lastBreak = 0;
    float width = 0;       // [lineStart, i)
    float breakInked = 0;  // ink before lastBreak
    float inked = 0;       // [lineStart, the last non-space)
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t flags = p.flags[i];
        const float advance = p.advances[i] * fontSize;
        if ((flags & ShapedParagraph::kBreakBefore) && i > lineStart) lastBreak = i, breakInked = inked;
        const bool space = flags & ShapedParagraph::kSpace;
        if (!space && (flags & ShapedParagraph::kClusterStart) && i > lineStart &&
            width + advance > maxWidth + kFitSlack) {
            // Back to the last opportunity with a word before it; without one, break here.
            const uint32_t at = lastBreak > lineStart && breakInked > 0 ? lastBreak : i;
            lines.push_back({lineStart, withoutTrailingSpaces(p, lineStart, at)});
            lineStart = at;
            lastBreak = lineStart;
            width = inked = breakInked = 0;
            for (uint32_t k = lineStart; k < i; ++k) {
                width += p.advances[k] * fontSize;
                if (!(p.flags[k] & ShapedParagraph::kSpace)) inked = width;
            }
            if (i > lineStart && width + advance > maxWidth + kFitSlack) {
                // Still too long: the word carried over is longer than a line.
                lines.push_back({lineStart, withoutTrailingSpaces(p, lineStart, i)});
                lineStart = lastBreak = i;
                width = inked = 0;
            }
        }
        width += advance;
        if (!space) inked = width;
    }
    lines.push_back({lineStart, withoutTrailingSpaces(p, lineStart, n)});
    return lines;
}

// The runs of a line left to right: the bidi algorithm's rule L2, reversing every sequence of
// runs at each level from the highest down to the lowest odd one.
std::vector<const ShapedRun*> visualRuns(const ShapedParagraph& p, LineSpan line) {
    std::vector<const ShapedRun*> runs;
    uint8_t highest = 0, lowestOdd = 255;
    for (const ShapedRun& r : p.runs) {
        if (r.end <= line.start || r.start >= line.end) continue;
        runs.push_back(&r);
        highest = std::max(highest, r.level);
        if (r.level % 2) lowestOdd = std::min(lowestOdd, r.level);
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level)
        for (size_t i = 0; i < runs.size();) {
            if (runs[i]->level < level) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < runs.size() && runs[end]->level >= level) ++end;
            std::reverse(runs.begin() + static_cast<ptrdiff_t>(i), runs.begin() + static_cast<ptrdiff_t>(end));
            i = end;
        }
    return runs;
}

void place(const ShapedParagraph& p, LineSpan span, float fontSize, TextLayout& out) {
    TextLine line{out.glyphs.size(), 0, 0};
    float pen = 0;
    for (const ShapedRun* run : visualRuns(p, span))
        for (size_t g = run->first; g < run->first + run->count; ++g) {
            const ShapedGlyph& glyph = p.glyphs[g];
            if (glyph.cluster < span.start || glyph.cluster >= span.end) continue;
            out.glyphs.push_back({glyph.key, pen + glyph.xOffset * fontSize, glyph.yOffset * fontSize});
            pen += glyph.advance * fontSize;
        }
    line.count = out.glyphs.size() - line.first;
    line.width = pen;
    out.widestLine = std::max(out.widestLine, line.width);
    out.lines.push_back(line);
}

}  // namespace

TextLayout layoutText(Font& font, std::string_view text, float fontSize, float maxWidth, float lineSpacing) {
    TextLayout out;
    out.fontSize = fontSize;
    out.ascender = font.ascender() * fontSize;
    out.lineAdvance = font.lineHeight() * fontSize * lineSpacing;
    if (text.empty()) return out;

    for (size_t start = 0;;) {
        const size_t end = std::min(text.find('\n', start), text.size());
        ShapedParagraph& paragraph = font.shaped(text.substr(start, end - start));
        out.missingGlyphs += paragraph.missingGlyphs;
        for (LineSpan span : wrap(paragraph, fontSize, maxWidth)) place(paragraph, span, fontSize, out);
        if (end == text.size()) break;
        start = end + 1;
    }

    const float lineCount = static_cast<float>(out.lines.size());
    out.height = (font.ascender() - font.descender()) * fontSize + (lineCount - 1) * out.lineAdvance;
    return out;
}

}  // namespace engine
