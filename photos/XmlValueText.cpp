#include "photos/XmlValueText.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace photos {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimXmlSpace(std::string_view text) {
    while (!text.empty() && isXmlSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isXmlSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the well-formed UTF-8 sequence at the start of text that XML can carry, or 0.
size_t xmlCharLength(std::string_view text) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    size_t length;
    uint32_t code;
    if (b0 < 0xC2) return 0;  // continuation bytes and overlong two-byte forms
    if (b0 < 0xE0) {
        length = 2;
        code = b0 & 0x1Fu;
    } else if (b0 < 0xF0) {
        length = 3;
        code = b0 & 0x0Fu;
    } else if (b0 < 0xF5) {
        length = 4;
        code = b0 & 0x07u;
    } else return 0;
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0u) != 0x80u) return 0;
        code = (code << 6) | (b & 0x3Fu);
    }
    if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF) || code >= 0xFFFE)) return 0;
    if (length == 4 && (code < 0x10000 || code > 0x10FFFF)) return 0;
    return length;
}

}  // namespace

void appendFloatText(std::string& out, float value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    // The shortest round-trip digits, as d.ddde±x, reshaped into the serialiser's layout.
    char sci[32];
    const auto done = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative) ++p;
    char digits[16];
    int count = 0;
    for (; p < done.ptr && *p != 'e'; ++p)
        if (isAsciiDigit(*p)) digits[count++] = *p;
    // p is at 'e'; the exponent follows with its sign.
    const bool negativeExponent = p[1] == '-';
    int exponent = 0;
    for (const char* e = p + 2; e < done.ptr; ++e) exponent = exponent * 10 + (*e - '0');
    if (negativeExponent) exponent = -exponent;

    if (negative) out += '-';
    // Seven significant digits are enough for most floats; the serialiser lays out those in plain
    // form up to an exponent of 6, and the longer ones up to 8.
    const int plainLimit = count <= 7 ? 7 : 9;
    if (exponent > -5 && exponent < plainLimit) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out.append(digits, static_cast<size_t>(count));
        } else if (count <= exponent + 1) {
            out.append(digits, static_cast<size_t>(count));
            out.append(static_cast<size_t>(exponent + 1 - count), '0');
        } else {
            out.append(digits, static_cast<size_t>(exponent) + 1);
            out += '.';
            out.append(digits + exponent + 1, static_cast<size_t>(count - exponent - 1));
        }
        return;
    }
    out += digits[0];
    if (count > 1) {
        out += '.';
        out.append(digits + 1, static_cast<size_t>(count - 1));
    }
    const int magnitude = exponent < 0 ? -exponent : exponent;  // at most 45
    const char tail[4] = {'E', exponent < 0 ? '-' : '+', static_cast<char>('0' + magnitude / 10),
                          static_cast<char>('0' + magnitude % 10)};
    out.append(tail, 4);
}

void appendIntText(std::string& out, int32_t value) {
    char buffer[16];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, done.ptr);
}

void appendEscapedText(std::string& out, std::string_view text) {
    size_t plainFrom = 0;
    auto flush = [&](size_t upTo) { out.append(text.data() + plainFrom, upTo - plainFrom); };
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80 && c != '<' && c != '>' && c != '&') {
            ++i;
            continue;
        }
        if (c == '\t' || c == '\n') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (const size_t length = xmlCharLength(text.substr(i))) {
                i += length;
                continue;
            }
        }
        flush(i);
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '\r': out += "&#xD;"; break;
            default: out += kReplacement; break;
        }
        ++i;
        plainFrom = i;
    }
    flush(text.size());
}

std::optional<float> parseFloatText(std::string_view text) {
    text = trimXmlSpace(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size() || !(isAsciiDigit(text[i]) || text[i] == '.')) {
        if (text == "NaN") return std::numeric_limits<float>::quiet_NaN();
        if (text == "INF" || text == "+INF" || text == "Infinity" || text == "+Infinity")
            return std::numeric_limits<float>::infinity();
        if (text == "-INF" || text == "-Infinity") return -std::numeric_limits<float>::infinity();
        return std::nullopt;
    }

    // [+-] digits [. digits] [(e|E) [+-] digits], with a digit on at least one side of the point.
    const size_t numberStart = i;
    // The digits as one integer while it has room (leading zeros add nothing), and the power of
    // ten that scales it.
    constexpr uint64_t kRoom = 100'000'000'000'000'000ull;
    uint64_t mantissa = 0;
    int scale = 0;
    size_t digits = 0;
    bool truncated = false;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i, ++digits) {
        if (mantissa < kRoom) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(text[i] - '0');
        } else {
            truncated = true;
            ++scale;
        }
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isAsciiDigit(text[i]); ++i, ++digits) {
            if (mantissa < kRoom) {
                mantissa = mantissa * 10 + static_cast<uint64_t>(text[i] - '0');
                --scale;
            } else {
                truncated = true;
            }
        }
    }
    if (digits == 0) return std::nullopt;
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        const size_t exponentStart = i;
        for (; i < text.size() && isAsciiDigit(text[i]); ++i)
            if (exponent < 10000) exponent = exponent * 10 + (text[i] - '0');
        if (i == exponentStart) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;

    // Most values are short. An integer that a double holds exactly, times or over a power of
    // ten that it holds exactly, is one correctly rounded double; narrowing that to float rounds
    // the same way as the exact value would unless the double sits right at the midpoint between
    // two floats, which only the full parser below can settle.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const int power = scale + exponent;
    if (!truncated && mantissa <= (uint64_t{1} << 53) && power >= -22 && power <= 22) {
        const double m = static_cast<double>(mantissa);
        const double wide = power >= 0 ? m * kPowers[power] : m / kPowers[-power];
        // Below a float's 24 bits a double has 29 more; the midpoint has just the top one of them.
        const uint64_t below = std::bit_cast<uint64_t>(wide) & ((uint64_t{1} << 29) - 1);
        const uint64_t midpoint = uint64_t{1} << 28;
        if (wide == 0 || below + 1 < midpoint || below > midpoint + 1) {
            const float value = static_cast<float>(wide);
            return negative ? -value : value;
        }
    }

    float value = 0;
    const char* first = text.data() + numberStart;
    const char* last = text.data() + text.size();
    const auto parsed = std::from_chars(first, last, value, std::chars_format::general);
    if (parsed.ptr != last) return std::nullopt;
    if (parsed.ec == std::errc::result_out_of_range) {
        // Too small reads as zero, as the serialiser has it; too large is not a float.
        const double wide = std::strtod(std::string(first, last).c_str(), nullptr);
        if (std::fabs(wide) > 1.0) return std::nullopt;
        value = 0;
    } else if (parsed.ec != std::errc() || std::isinf(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<int32_t> parseIntText(std::string_view text) {
    text = trimXmlSpace(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    int32_t value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<bool> parseBoolText(std::string_view text) {
    text = trimXmlSpace(text);
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

}  // namespace photos
