/*
 * Both readers share one strict parse and return nullopt rather than a partial value.
 */
#include "engine/core/TextNumbers.h"

#include <charconv>
#include <cmath>

namespace engine {
namespace {

template <class T> std::optional<T> entire(std::string_view text) {
    // from_chars takes a '-' but no '+'; one sign at most.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this test "+-5" would be read as -5.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12px" parses as 12 but leaves end short of the text; empty or out-of-range text sets ec.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> finiteDecimal(std::string_view text) {
    const auto value = entire<double>(text);
    // from_chars accepts "inf" and "nan", so they are turned away here.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<long long> wholeNumber(std::string_view text) { return entire<long long>(text); }

}  // namespace engine
