/*
 * Formats and parses dates, and writes month names and numbers, in the culture named by the
 * environment, using ICU data. The culture name is read afresh for each operation and is the key,
 * or part of it, to function-local caches of formatters, date patterns and number marks, whose
 * entries are never removed. Dates pass through ICU as if they were GMT, so no time zone shifts
 * them. The caches take no lock, so calls belong on one thread.
 */
#include "qz/utils/Culture.h"

#include <unicode/dcfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "engine/core/Log.h"
#include "qz/utils/HelperFunctions.h"

namespace QZ {
namespace {

constexpr std::string_view kDefaultCulture = "en_US";

// "de_DE.UTF-8@euro" or "de-DE" → "de_DE"; the C locale is no culture of its own.
std::string cultureFromSetting(std::string_view pSetting) {
    // With neither a dot nor an at sign the search gives npos, and substr keeps the whole text.
    std::string name(pSetting.substr(0, pSetting.find_first_of(".@")));
    for (char& c : name)
        if (c == '-') c = '_';
    if (name.empty() || name == "C" || name == "POSIX") return std::string(kDefaultCulture);
    return name;
}

std::string cultureName() {
    // The first variable that is set and not empty decides, for number marks as well as dates. A C
    // locale also ends the search: LC_ALL=C gives en_US even when LANG is de_DE.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) return cultureFromSetting(value);
    return std::string(kDefaultCulture);
}

icu::Locale locale(const std::string& pName) {
    icu::Locale made(pName.c_str());
    // Catches only names ICU marks as bogus; a well-formed name it has no data for gets ICU's own
    // fallback.
    if (made.isBogus()) return icu::Locale(std::string(kDefaultCulture).c_str());
    return made;
}

std::string toUtf8(const icu::UnicodeString& pText) {
    std::string out;
    pText.toUTF8String(out);
    return out;
}

icu::UnicodeString fromUtf8(std::string_view pText) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(pText.data(), static_cast<int32_t>(pText.size())));
}

// The wall-clock reading of a local time as an ICU date: the time is formatted in GMT, so what
// goes in is what comes out.
UDate toUDate(std::chrono::local_seconds pDate) {
    // ICU dates count milliseconds from 1970, so 90 seconds become 90000.
    return static_cast<UDate>(pDate.time_since_epoch().count()) * 1000.0;
}

// Formatters are made once per culture and pattern: building one reads the culture's data.
icu::SimpleDateFormat* formatter(const std::string& pCulture, const std::string& pPattern) {
    // The map owns the formatters and never drops one, so the returned pointer stays valid but
    // must not be deleted.
    static std::map<std::pair<std::string, std::string>, std::unique_ptr<icu::SimpleDateFormat>> made;
    auto key = std::make_pair(pCulture, pPattern);
    if (auto it = made.find(key); it != made.end()) return it->second.get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = locale(pCulture);
    auto format = std::make_unique<icu::SimpleDateFormat>(fromUtf8(pPattern), where, status);
    // Gregorian all the way back (a re-dated photo may be set to any year), in GMT (see toUDate).
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), where, status);
    if (U_SUCCESS(status)) calendar->setGregorianChange(-std::numeric_limits<double>::max(), status);
    if (U_FAILURE(status)) {
        engine::Log::info("[Culture](formatter) cannot make a date format \"" + pPattern + "\" for " + pCulture + ": " +
                          u_errorName(status));
        // The failure is cached as well, so a bad pattern is logged once per culture and not on
        // each call.
        made[key] = nullptr;
        return nullptr;
    }
    // The format takes ownership of the calendar, hence the release.
    format->adoptCalendar(calendar.release());
    // Has to follow adoptCalendar, because leniency is kept in the calendar and a new one is
    // lenient. Strict parsing refuses 31 February instead of rolling it into March.
    format->setLenient(false);
    return (made[key] = std::move(format)).get();
}

// The culture's short date pattern. A two-digit year is widened to four, as the platform shows
// it: "M/d/yy" becomes "M/d/yyyy".
std::string shortDatePattern(const std::string& pCulture) {
    static std::map<std::string, std::string> patterns;
    if (auto it = patterns.find(pCulture); it != patterns.end()) return it->second;
    // Stays in use when ICU returns no format or one that is not pattern-based; the cast below
    // gives null in both cases.
    std::string pattern = "yyyy-MM-dd";
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale(pCulture)));
    if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get())) {
        icu::UnicodeString read;
        pattern = toUtf8(simple->toPattern(read));
    }
    // In "M/d/yy" the run starts at 4 and reaches the end, so count is 6 - 4 = 2 and "yy" is
    // inserted. Runs of other lengths, and patterns with a second run of y, stay as they are.
    if (const size_t first = pattern.find('y'); first != std::string::npos) {
        const size_t end = pattern.find_first_not_of('y', first);
        const size_t count = (end == std::string::npos ? pattern.size() : end) - first;
        if (count == 2 && pattern.find('y', first + count) == std::string::npos) pattern.insert(first, "yy");
    }
    return patterns[pCulture] = pattern;
}

// The defaults match the invariant number text, so numbers still read correctly when ICU has no
// symbols to give.
struct NumberMarks {
    std::string decimal = ".";
    std::string minus = "-";
    std::string nan = "NaN";
    std::string infinity = "Infinity";
};

const NumberMarks& numberMarks(const std::string& pCulture) {
    // Map entries do not move when others are added, so the returned reference stays valid.
    static std::map<std::string, NumberMarks> marks;
    if (auto it = marks.find(pCulture); it != marks.end()) return it->second;
    NumberMarks found;
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(locale(pCulture), status);
    if (U_SUCCESS(status)) {
        found.decimal = toUtf8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
        found.minus = toUtf8(symbols.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol));
        found.nan = toUtf8(symbols.getSymbol(icu::DecimalFormatSymbols::kNaNSymbol));
        found.infinity = toUtf8(symbols.getSymbol(icu::DecimalFormatSymbols::kInfinitySymbol));
    }
    return marks[pCulture] = found;
}

}  // namespace

std::string Culture::name() { return cultureName(); }

std::string Culture::format(std::chrono::local_seconds pDate, std::string_view pPattern) {
    icu::SimpleDateFormat* format = formatter(cultureName(), std::string(pPattern));
    if (!format) return {};
    icu::UnicodeString out;
    format->format(toUDate(pDate), out);
    return toUtf8(out);
}

// A Monday at 15:05 in English gives "Monday " and, on a second line, "03:05 PM".
std::string Culture::weekdayAndTime(std::chrono::local_seconds pDate) { return format(pDate, "EEEE \nhh:mm a"); }

std::string Culture::shortDate(std::chrono::local_seconds pDate) {
    return format(pDate, shortDatePattern(cultureName()));
}

std::optional<std::chrono::local_seconds> Culture::parseShortDate(std::string_view pText) {
    const std::string culture = cultureName();
    icu::SimpleDateFormat* format = formatter(culture, shortDatePattern(culture));
    if (!format) return std::nullopt;
    const icu::UnicodeString text = fromUtf8(pText);
    icu::ParsePosition position(0);
    const UDate read = format->parse(text, position);
    // Parsing may stop early without an error, as after the year in "1/2/2015x", so the position
    // must also have reached the end of the text.
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) return std::nullopt;
    // Undoes toUDate; a short date holds no time of day, so the result is midnight.
    return std::chrono::local_seconds(std::chrono::seconds(static_cast<long long>(read / 1000.0)));
}

std::string Culture::monthName(int pMonth) {
    if (pMonth < 1 || pMonth > 12) return {};
    using namespace std::chrono;
    // Only the month shows in the result, so year and day are arbitrary.
    const local_days mid{year(2015) / month(static_cast<unsigned>(pMonth)) / 15};
    // "LLLL": the name on its own (nominative where the language inflects it), not as in a date.
    return format(local_seconds(mid), "LLLL");
}

std::string Culture::floatToString(float pValue) {
    const NumberMarks& marks = numberMarks(cultureName());
    const std::string invariant = HelperFunctions::floatToString(pValue);
    // The special values come first, since the loop below would copy their letters unchanged.
    if (invariant == "NaN") return marks.nan;
    if (invariant == "Infinity") return marks.infinity;
    if (invariant == "-Infinity") return marks.minus + marks.infinity;
    std::string out;
    // The spare room is for marks longer than one byte; the minus sign U+2212 takes three in
    // UTF-8.
    out.reserve(invariant.size() + 4);
    // Only the marks change and no digits are grouped: -1.5 becomes -1,5 where the culture's
    // decimal mark is a comma.
    for (char c : invariant) {
        if (c == '.') out += marks.decimal;
        else if (c == '-') out += marks.minus;
        else out += c;
    }
    return out;
}

}  // namespace QZ
