#pragma once
// A paragraph of text as the shaper left it: glyphs of the faces that draw each character, in
// runs of one face, script and direction, with what line breaking needs per character. Sizes are
// in em (1 = the font size): text is laid out unhinted, so one shaping serves every size.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

struct ShapedGlyph {
    uint32_t key = 0;      // Font::glyphKey: which face, which glyph
    uint32_t cluster = 0;  // the paragraph's first code point this glyph draws
    float advance = 0;
    float xOffset = 0, yOffset = 0;  // from the pen, y up
};

struct ShapedRun {
    size_t first = 0, count = 0;  // glyphs, left to right within the run
    uint32_t start = 0, end = 0;  // code points [start, end)
    uint8_t level = 0;            // bidi embedding level: odd runs read right to left
};

struct ShapedParagraph {
    std::u32string text;  // what was shaped: control characters left out, tabs as spaces
    std::vector<ShapedGlyph> glyphs;
    std::vector<ShapedRun> runs;  // in reading order
    std::vector<float> advances;  // per code point: its cluster's advance where the cluster starts, else 0
    std::vector<uint8_t> flags;   // per code point, kClusterStart | kSpace
    int missingGlyphs = 0;        // characters no installed font draws (the faces' missing glyph)
    float width = 0;              // one line, without trailing spaces

    static constexpr uint8_t kClusterStart = 1;  // a line may be broken before it when all else fails
    static constexpr uint8_t kSpace = 2;         // counts for no line's width at a line's end
    static constexpr uint8_t kBreakBefore = 4;   // a line break opportunity (after breaksFound)
    bool breaksFound = false;
};

// Recently shaped paragraphs by their text: a label that shows again what it showed before (a
// wheel turned back, a screen reopened) is laid out without shaping. The least recently used
// go first once it is full.
class ShapeCache {
public:
    explicit ShapeCache(size_t capacity) : _capacity(capacity) {}
    ShapedParagraph* find(std::string_view text);
    ShapedParagraph* add(std::string_view text, std::unique_ptr<ShapedParagraph> shaped);

private:
    using Entry = std::pair<std::string, std::unique_ptr<ShapedParagraph>>;
    size_t _capacity;
    std::list<Entry> _recent;                                                  // most recent first
    std::unordered_map<std::string_view, std::list<Entry>::iterator> _byText;  // views into _recent's keys
};

}  // namespace engine
