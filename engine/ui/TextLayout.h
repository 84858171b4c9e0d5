#pragma once
// Breaking a label's text into lines and placing its glyphs, in canvas units.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Font.h"

namespace engine {

struct PlacedGlyph {
    uint32_t index;
    float x;  // pen position from the line's start
};

struct TextLine {
    size_t first = 0, count = 0;  // into TextLayout::glyphs
    float width = 0;              // without trailing spaces
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextLine> lines;
    float fontSize = 0;
    float ascender = 0;     // canvas units above the first baseline
    float lineAdvance = 0;  // baseline to baseline
    float height = 0;       // top of the first line to the bottom of the last
    float widestLine = 0;
};

// UTF-8 to code points; a malformed sequence gives U+FFFD.
std::u32string decodeUtf8(std::string_view text);

// maxWidth <= 0: no wrapping. Words wrap at spaces; a word longer than a line breaks anywhere.
TextLayout layoutText(Font& font, std::string_view text, float fontSize, float maxWidth, float lineSpacing);

}  // namespace engine
