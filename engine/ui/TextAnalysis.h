#pragma once
// What the Unicode algorithms say about a paragraph, through ICU: the bidi embedding level of
// each character (right-to-left text, numbers within it) and where a line may break (spaces,
// between ideographs, between Thai words found by its dictionary).
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

// One level per code point; all 0 when nothing in it reads right to left.
std::vector<uint8_t> bidiLevels(std::u32string_view paragraph);

// One flag per code point: a line may start at it. The first never counts.
std::vector<bool> lineBreakOpportunities(std::u32string_view paragraph);

}  // namespace engine
