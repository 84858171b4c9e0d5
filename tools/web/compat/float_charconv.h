/*
 * Turns floats and doubles into text and back through overloads shaped like the standard's. Calls
 * without a precision go to detail::shortest, which gets digits and an exponent from
 * shortestDigits, lays them out as fixed or scientific text and picks one. Calls with a precision
 * leave the rounding to printf in withPrecision. Both writers end in copyOut, which checks the
 * room. Reading goes through detail::parse, which finds the end of the number itself before strtof
 * or strtod converts it.
 */
#pragma once
// Floating-point to_chars and from_chars for a standard library that declares them but has none
// (the web toolchain's libc++). Built on the C library's printf and strtod, which never consult a
// locale in the browser's libc, with the results the standard asks for: the shortest text that reads
// back as the same value, and a whole-text parse that reports what it could not read.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>

namespace ormaline_compat {

namespace detail {

// Each type has its own reader: taking a float through strtod and then narrowing it would round
// twice and could land on a neighbouring float.
template <class T> T readBack(const char* text) {
    if constexpr (std::is_same_v<T, float>) return std::strtof(text, nullptr);
    else return std::strtod(text, nullptr);
}

// The shortest significant digits that read back as the value, and its decimal exponent: 1.25e-3
// gives "125" and -3. The printf rounding is correct, so the first length that reads back is the
// nearest such text.
template <class T> void shortestDigits(T value, std::string& digits, int& exponent) {
    constexpr int most = std::is_same_v<T, float> ? 9 : 17;
    char text[64];
    // Tries one digit, then two, and so on. For 12.5, one and two digits read back as other
    // numbers, and three give 1.25e+01.
    for (int count = 1; count <= most; ++count) {
        std::snprintf(text, sizeof text, "%.*e", count - 1, static_cast<double>(value));
        // 9 digits for a float and 17 for a double always tell neighbouring values apart, so the
        // longest text is taken without reading it back.
        if (count == most || readBack<T>(text) == value) break;
    }
    const char* e = std::strchr(text, 'e');
    exponent = std::atoi(e + 1);
    digits.clear();
    for (const char* p = text; p < e; ++p)
        if (*p >= '0' && *p <= '9') digits.push_back(*p);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// Needs at least one digit. The point appears only when more digits follow, and the exponent has
// at least two figures: "125" with -3 gives 1.25e-03, "1" with 20 gives 1e+20.
inline std::string scientificText(const std::string& digits, int exponent) {
    std::string out(1, digits[0]);
    if (digits.size() > 1) out += '.' + digits.substr(1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return out + tail;
}

// A whole number is written with every digit of its exact value, as the standard library does
// (1e23 is 99999999999999991611392): the shortest digits alone would name another number.
inline std::string fixedText(const std::string& digits, int exponent, double magnitude) {
    const int count = static_cast<int>(digits.size());
    // The first digit stands at place -exponent after the point, with one zero fewer before it:
    // "125" with -3 gives 0.00125.
    if (exponent < 0) return "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    // No digit falls after the point here, so the value is whole: "12" with exponent 3 is 1200.
    if (exponent + 1 >= count) {
        // The largest double has 309 digits before the point, so 400 bytes hold any finite value.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", magnitude);
        return whole;
    }
    // The point falls among the digits: "125" with exponent 1 gives 12.5.
    return digits.substr(0, static_cast<size_t>(exponent + 1)) + '.' + digits.substr(static_cast<size_t>(exponent + 1));
}

// Writes the whole text or nothing, and adds no terminating zero. When the room is too small, the
// buffer stays as it was.
inline std::to_chars_result copyOut(char* first, char* last, const std::string& text) {
    if (static_cast<size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

// The formats are bit masks: general holds both the fixed and the scientific bit, so it passes the
// test for either.
inline bool hasFormat(std::chars_format fmt, std::chars_format part) {
    return (static_cast<int>(fmt) & static_cast<int>(part)) != 0;
}

// 0: plain shortest (fixed or scientific, whichever is shorter, fixed on a tie).
template <class T> std::to_chars_result shortest(char* first, char* last, T value, int fmt) {
    std::string text;
    // The sign bit is asked for NaN and zero because a comparison with 0 cannot show it: -0 equals
    // 0, and NaN is not less than anything.
    if (std::isnan(value)) text = std::signbit(value) ? "-nan" : "nan";
    else if (std::isinf(value)) text = value < 0 ? "-inf" : "inf";
    else if (value == 0) text = std::signbit(value) ? "-0" : "0";
    if (text.empty()) {
        std::string digits;
        int exponent = 0;
        shortestDigits(std::fabs(value), digits, exponent);
        const std::string fixed = fixedText(digits, exponent, std::fabs(static_cast<double>(value)));
        const std::string scientific = scientificText(digits, exponent);
        switch (fmt) {
            case 1: text = scientific; break;
            case 2: text = fixed; break;
            case 3:  // general: printf's %g rule at its default precision, as the standard library has it
                text = exponent < -4 || exponent >= 6 ? scientific : fixed;
                break;
            // 10000 and 1e+04 tie at five characters, so fixed wins; 100000 is longer than 1e+05,
            // so scientific wins.
            default: text = fixed.size() <= scientific.size() ? fixed : scientific;
        }
        if (std::signbit(value)) text.insert(text.begin(), '-');
    } else if (fmt == 1 && value == 0) {
        // Zero skipped the layout above, so its exponent is added here: -0 becomes -0e+00. NaN and
        // infinity take none.
        text.insert(text.size(), "e+00");
    }
    return copyOut(first, last, text);
}

// Never gives 0, which the overloads without a format pass themselves. The difference shows:
// 100000 is written 1e+05 by those, but 100000 when general is asked for.
inline int formatCode(std::chars_format fmt) {
    if (fmt == std::chars_format::scientific) return 1;
    if (fmt == std::chars_format::fixed) return 2;
    return 3;
}

template <class T> std::to_chars_result withPrecision(char* first, char* last, T value, std::chars_format fmt, int precision) {
    if (precision < 0) precision = 6;
    const char* spec = fmt == std::chars_format::scientific ? "%.*e" : fmt == std::chars_format::fixed ? "%.*f" : "%.*g";
    // The first call only measures, since a fixed double can run to hundreds of characters. The
    // buffer has one byte more for printf's terminator, which the resize then drops.
    const int needed = std::snprintf(nullptr, 0, spec, precision, static_cast<double>(value));
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(text.data(), text.size(), spec, precision, static_cast<double>(value));
    text.resize(static_cast<size_t>(needed));
    return copyOut(first, last, text);
}

// The word must be given in lower-case letters: setting bit 0x20 folds only the input's capitals.
// The length test comes first so that nothing at or past last is read.
inline bool startsWithWord(const char* p, const char* last, const char* word) {
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(last - p) < n) return false;
    for (size_t i = 0; i < n; ++i)
        if ((p[i] | 0x20) != word[i]) return false;
    return true;
}

// On any error value keeps what it had. Only a minus may lead: a plus sign or a space gives
// invalid_argument.
template <class T> std::from_chars_result parse(const char* first, const char* last, T& value, std::chars_format fmt) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    if (startsWithWord(p, last, "inf") || startsWithWord(p, last, "nan")) {
        const char* end = p + 3;
        if (startsWithWord(p, last, "infinity")) end = p + 8;
        // A bracketed tail belongs to the NaN only if it is closed: "nan(1)" is read whole,
        // "nan(1" stops after the third letter.
        if (startsWithWord(p, last, "nan") && end < last && *end == '(') {
            const char* close = end + 1;
            while (close < last && (std::isalnum(static_cast<unsigned char>(*close)) || *close == '_')) ++close;
            if (close < last && *close == ')') end = close + 1;
        }
        const T magnitude = startsWithWord(p, last, "inf") ? std::numeric_limits<T>::infinity() : std::numeric_limits<T>::quiet_NaN();
        value = *first == '-' ? -magnitude : magnitude;
        return {end, std::errc()};
    }
    const char* digitsStart = p;
    size_t digits = 0;
    while (p < last && *p >= '0' && *p <= '9') ++p, ++digits;
    if (p < last && *p == '.') {
        ++p;
        while (p < last && *p >= '0' && *p <= '9') ++p, ++digits;
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "-" do
    // not.
    if (digits == 0) return {first, std::errc::invalid_argument};
    (void)digitsStart;
    const bool scientificAllowed = hasFormat(fmt, std::chars_format::scientific);
    const bool exponentRequired = fmt == std::chars_format::scientific;
    bool sawExponent = false;
    // An exponent is taken only with at least one digit: "1.5e+" reads as 1.5 and stops at the e.
    if (scientificAllowed && p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        const char* expDigits = q;
        while (q < last && *q >= '0' && *q <= '9') ++q;
        if (q > expDigits) p = q, sawExponent = true;
    }
    if (exponentRequired && !sawExponent) return {first, std::errc::invalid_argument};
    // strtod needs a terminated string and accepts more than this scan does. Copying just the
    // scanned part keeps "0x10" at 0, stopping at the x.
    const std::string text(first, p);
    errno = 0;
    char* end = nullptr;
    T parsed{};
    if constexpr (std::is_same_v<T, float>) parsed = std::strtof(text.c_str(), &end);
    else parsed = std::strtod(text.c_str(), &end);
    // The C library may also set ERANGE for a tiny result that is still usable, so only a zero or
    // an infinity counts as out of range.
    if (errno == ERANGE && (parsed == 0 || std::isinf(parsed))) return {p, std::errc::result_out_of_range};
    value = parsed;
    return {p, std::errc()};
}

}  // namespace detail

inline std::to_chars_result to_chars(char* first, char* last, float value) { return detail::shortest(first, last, value, 0); }
inline std::to_chars_result to_chars(char* first, char* last, double value) { return detail::shortest(first, last, value, 0); }
inline std::to_chars_result to_chars(char* first, char* last, float value, std::chars_format fmt) {
    return detail::shortest(first, last, value, detail::formatCode(fmt));
}
inline std::to_chars_result to_chars(char* first, char* last, double value, std::chars_format fmt) {
    return detail::shortest(first, last, value, detail::formatCode(fmt));
}
inline std::to_chars_result to_chars(char* first, char* last, float value, std::chars_format fmt, int precision) {
    return detail::withPrecision(first, last, value, fmt, precision);
}
inline std::to_chars_result to_chars(char* first, char* last, double value, std::chars_format fmt, int precision) {
    return detail::withPrecision(first, last, value, fmt, precision);
}
// The format decides what "12e3" means: general gives 12000, while fixed gives 12 and stops at the
// e. Scientific would refuse a plain "12".
inline std::from_chars_result from_chars(const char* first, const char* last, float& value,
                                         std::chars_format fmt = std::chars_format::general) {
    return detail::parse(first, last, value, fmt);
}
inline std::from_chars_result from_chars(const char* first, const char* last, double& value,
                                         std::chars_format fmt = std::chars_format::general) {
    return detail::parse(first, last, value, fmt);
}

}  // namespace ormaline_compat
