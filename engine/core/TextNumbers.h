#pragma once
// Numbers read from text that a person or another program wrote (flags, location sources, track
// files): the whole text must be the number, with nothing before or after it but an optional leading
// '+', in the C locale whatever the process's locale is; a decimal must be finite.
#include <optional>
#include <string_view>

namespace engine {

std::optional<double> finiteDecimal(std::string_view text);
std::optional<long long> wholeNumber(std::string_view text);

}  // namespace engine
