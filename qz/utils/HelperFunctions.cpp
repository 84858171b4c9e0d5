/*
 * Converts times and floats to text, reads floats and XML back from text, and compares local
 * calendar days. The functions keep no state between calls. The today and yesterday tests take the
 * clock from localNow and leave the comparison to isSameDay. Reading a float runs in stages: white
 * space and sign come off first, the special words are tried, isPlainDecimal vets the rest, and
 * only then does std::from_chars convert it. Unusable input shows in the return value, as a null
 * document or the caller's default.
 */
#include "qz/utils/HelperFunctions.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

namespace QZ {

namespace {

// Pads to at least two digits and never cuts: 5 gives "05", 100 stays "100".
std::string twoDigits(long pValue) { return (pValue < 10 ? "0" : "") + std::to_string(pValue); }

bool isNumberWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Digits with at most one point and an optional exponent: the only shapes from_chars may see
// (it would also take "inf", "nan" and hexadecimal forms, which are not numbers here).
bool isPlainDecimal(std::string_view s) {
    size_t i = 0, digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    // At least one digit is required on either side of the point, so "5." and ".5" pass while "."
    // fails.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    // Anything left over, such as the second point in "1.2.3", rejects the whole text.
    return i == s.size();
}

}  // namespace

std::string HelperFunctions::convertFloatToTimeString(float pTime) {
    // Minutes are not carried into hours, so 3600 s gives "60:00.00".
    const float m = std::floor(pTime / 60.0f);
    const float r = pTime - 60.0f * m;
    const float s = std::floor(r);
    const float f = std::floor((r - s) * 10.0f);
    return twoDigits(std::lround(m)) + ":" + twoDigits(std::lround(s)) + "." + twoDigits(std::lround(f));
}

bool HelperFunctions::isSameDay(std::chrono::local_seconds pDatetime1, std::chrono::local_seconds pDatetime2) {
    // floor rounds towards the past, so times before 1970 also land on their own day instead of
    // being pulled towards the epoch.
    return std::chrono::floor<std::chrono::days>(pDatetime1) == std::chrono::floor<std::chrono::days>(pDatetime2);
}

bool HelperFunctions::isToday(std::chrono::local_seconds pTestDate) { return isSameDay(localNow(), pTestDate); }

bool HelperFunctions::isYesterday(std::chrono::local_seconds pTestDate) {
    // Local times carry no zone, so taking off 24 hours always lands on the previous calendar
    // date, even when the clocks changed in between.
    return isSameDay(localNow() - std::chrono::days(1), pTestDate);
}

std::chrono::local_seconds HelperFunctions::localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    using namespace std::chrono;
    // tm counts years from 1900 and months from 0: tm_year 119, tm_mon 4, tm_mday 4 is 4 May 2019.
    const local_days day{year(local.tm_year + 1900) / (local.tm_mon + 1) / local.tm_mday};
    return day + hours(local.tm_hour) + minutes(local.tm_min) + seconds(local.tm_sec);
}

std::unique_ptr<pugi::xml_document> HelperFunctions::createXml(const char* pText, bool pLog) {
    // A string_view must not be built from a null pointer, so null becomes empty text and takes
    // the "no content" path.
    return createXml(pText == nullptr ? std::string_view() : std::string_view(pText), pLog);
}

std::unique_ptr<pugi::xml_document> HelperFunctions::createXml(std::string_view pText, bool pLog) {
    if (pText.empty()) {
        if (pLog) engine::Log::info("[HelperFunctions](createXml) No content in string");
        return nullptr;
    }
    auto document = std::make_unique<pugi::xml_document>();
    // load_buffer parses a private copy, so the document may outlive pText.
    const pugi::xml_parse_result result = document->load_buffer(pText.data(), pText.size());
    if (!result) {
        if (pLog)
            engine::Log::info(std::string("[HelperFunctions](createXml) Unable to parse xml, error: ") +
                              result.description() + " at offset " + std::to_string(result.offset));
        return nullptr;
    }
    return document;
}

std::string HelperFunctions::floatToString(float pValue) {
    if (std::isnan(pValue)) return "NaN";
    if (std::isinf(pValue)) return pValue < 0 ? "-Infinity" : "Infinity";
    // Without this line, negative zero would come out as "-0".
    if (pValue == 0.0f) return "0";  // negative zero too
    char buffer[32];
    // to_chars never consults the locale; general format with 7 digits is printf's %.7g.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, pValue, std::chars_format::general, 7);
    if (ec != std::errc()) return "0";
    std::string text(buffer, end);
    // NaN and the infinities have already returned, so an 'e' here can only be the exponent mark.
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

float HelperFunctions::parseFloat(std::string_view pValue, float pDefault) {
    while (!pValue.empty() && isNumberWhite(pValue.front())) pValue.remove_prefix(1);
    while (!pValue.empty() && isNumberWhite(pValue.back())) pValue.remove_suffix(1);
    bool negative = false;
    // std::from_chars accepts no leading '+', so the sign is taken off here and applied at the
    // end. A second sign, as in "+-5", then fails isPlainDecimal.
    if (!pValue.empty() && (pValue.front() == '+' || pValue.front() == '-')) {
        negative = pValue.front() == '-';
        pValue.remove_prefix(1);
    }
    if (equalsIgnoringCase(pValue, "NaN")) return std::numeric_limits<float>::quiet_NaN();
    if (equalsIgnoringCase(pValue, "Infinity"))
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    if (!isPlainDecimal(pValue)) return pDefault;

    float value = 0;
    const auto [end, ec] = std::from_chars(pValue.data(), pValue.data() + pValue.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too small for a float reads as zero; too large is not a float.
        double wide = 0;
        // The double tells the two kinds of range error apart: "1e39" converts but exceeds the
        // largest float and gives pDefault, while "1e-50" converts and narrows to 0.
        const auto [wideEnd, wideEc] = std::from_chars(pValue.data(), pValue.data() + pValue.size(), wide);
        (void)wideEnd;
        if (wideEc == std::errc()) {
            if (std::fabs(wide) > std::numeric_limits<float>::max()) return pDefault;
            value = static_cast<float>(wide);  // a subnormal or zero
        } else {
            const auto e = pValue.find_first_of("eE");
            // Beyond even double range, the exponent's sign decides: "1e-400" reads as 0, "1e400"
            // gives pDefault. Reading e + 1 stays in bounds because isPlainDecimal demands a digit
            // after the 'e'.
            if (e == std::string_view::npos || pValue[e + 1] != '-') return pDefault;
            value = 0;
        }
    } else if (ec != std::errc() || end != pValue.data() + pValue.size()) {
        return pDefault;
    }
    return negative ? -value : value;
}

}  // namespace QZ
