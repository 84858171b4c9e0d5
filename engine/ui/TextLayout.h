#pragma once
// Breaking a label's text into lines and placing its glyphs, in canvas units: each paragraph
// shaped (see Font::shaped), wrapped at the places Unicode allows a line to break, and each line
// put in visual order (right-to-left runs reversed, as the bidi algorithm says).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Font.h"

namespace engine {

struct PlacedGlyph {
    uint32_t index;  // Font::glyphKey, for the font's atlas
    float x;         // from the line's start, left to right
    float y = 0;     // from the baseline, up (marks set above or below their letter)
};

struct TextLine {
    size_t first = 0, count = 0;  // into TextLayout::glyphs, left to right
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
    int missingGlyphs = 0;  // characters no installed font draws, shown as the missing glyph
};

// UTF-8 to code points; a malformed sequence gives U+FFFD.
std::u32string decodeUtf8(std::string_view text);

// maxWidth <= 0: no wrapping. Lines wrap where Unicode lets them (after spaces, between
// ideographs, between Thai words); a word longer than a line breaks between its clusters.
TextLayout layoutText(Font& font, std::string_view text, float fontSize, float maxWidth, float lineSpacing);

}  // namespace engine
