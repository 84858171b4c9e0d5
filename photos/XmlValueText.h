#pragma once
// The text forms of values in the saved photo list, as the standard XML object serialiser of the
// platform writes and reads them (XML Schema lexical forms, culture-invariant):
// - floats: the shortest decimal that reads back to the same 32-bit value, plain between 1E-04
//   and 1E+07 (1E+09 when it takes more than seven digits), else as "1.5E-07"; "NaN", "INF",
//   "-INF". Reading also takes "Infinity", a leading "+", ".5" and "5."; a value too large for a
//   float is an error, one too small reads as 0.
// - ints: decimal; reading takes surrounding white space and a leading "+".
// - booleans: "true"/"false"; reading also takes "1"/"0".
// - text: '<', '>' and '&' as entities, carriage returns as "&#xD;" so that they survive a reader's
//   line-end normalisation, and anything XML cannot carry (control characters, broken UTF-8) as
//   U+FFFD, so that a list that was written can always be read back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace photos {

void appendFloatText(std::string& out, float value);
void appendIntText(std::string& out, int32_t value);
void appendEscapedText(std::string& out, std::string_view text);

std::optional<float> parseFloatText(std::string_view text);
std::optional<int32_t> parseIntText(std::string_view text);
std::optional<bool> parseBoolText(std::string_view text);

}  // namespace photos
