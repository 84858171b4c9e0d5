#include "engine/ui/TextLayout.h"

#include <algorithm>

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

struct Pending {
    uint32_t index;
    float x, advance;
    bool space;
};

float lineWidth(const std::vector<Pending>& line, size_t count) {
    for (size_t i = count; i > 0; --i)
        if (!line[i - 1].space) return line[i - 1].x + line[i - 1].advance;
    return 0;
}

}  // namespace

TextLayout layoutText(Font& font, std::string_view text, float fontSize, float maxWidth, float lineSpacing) {
    TextLayout out;
    out.fontSize = fontSize;
    out.ascender = font.ascender() * fontSize;
    out.lineAdvance = font.lineHeight() * fontSize * lineSpacing;
    if (text.empty()) return out;

    std::vector<Pending> line;
    float pen = 0;
    uint32_t previous = 0;
    auto emit = [&](size_t count) {
        TextLine l{out.glyphs.size(), count, lineWidth(line, count)};
        for (size_t i = 0; i < count; ++i) out.glyphs.push_back({line[i].index, line[i].x});
        out.widestLine = std::max(out.widestLine, l.width);
        out.lines.push_back(l);
    };

    for (char32_t cp : decodeUtf8(text)) {
        if (cp == U'\n') {
            emit(line.size());
            line.clear();
            pen = 0;
            previous = 0;
            continue;
        }
        if (cp == U'\r' || (cp < 0x20 && cp != U'\t')) continue;
        const bool space = cp == U' ' || cp == U'\t';
        const uint32_t glyph = font.glyphIndex(cp == U'\t' ? U' ' : cp);
        const float advance = font.advance(glyph) * fontSize * (cp == U'\t' ? 4.0f : 1.0f);
        float x = pen + (previous ? font.kerning(previous, glyph) * fontSize : 0);
        if (!space && maxWidth > 0 && x + advance > maxWidth && !line.empty()) {
            // Break after the last space that follows a word; without one, break here.
            size_t wordStart = 0;
            for (size_t i = line.size(); i > 0; --i)
                if (line[i - 1].space) {
                    wordStart = i;
                    break;
                }
            const bool wordBefore = wordStart > 0 && lineWidth(line, wordStart) > 0;
            if (!wordBefore) wordStart = line.size();
            emit(wordStart);
            std::vector<Pending> rest(line.begin() + static_cast<ptrdiff_t>(wordStart), line.end());
            const float shift = rest.empty() ? 0 : rest.front().x;
            for (auto& g : rest) g.x -= shift;
            line = std::move(rest);
            x = line.empty() ? 0 : x - shift;
        }
        line.push_back({glyph, x, advance, space});
        pen = x + advance;
        previous = glyph;
    }
    emit(line.size());

    const float lineCount = static_cast<float>(out.lines.size());
    out.height = (font.ascender() - font.descender()) * fontSize + (lineCount - 1) * out.lineAdvance;
    return out;
}

}  // namespace engine
