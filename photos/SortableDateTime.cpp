/*
 * Turns local times into the fixed-width sortable text and back, and checks the shape of photo
 * uids. Reading goes in two steps: matchesPattern proves the length and the place of each digit,
 * and only then does number pick the fields out by fixed offsets. The uid check uses the same
 * pattern with one digit more.
 */
#include "photos/SortableDateTime.h"

#include <ctime>

namespace photos {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits at every position of the pattern where it has 'd'; the other characters as given.
bool matchesPattern(std::string_view text, std::string_view pattern) {
    // Equal lengths let the loop index both texts with one counter.
    if (text.size() != pattern.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (pattern[i] == 'd' ? !isDigit(text[i]) : text[i] != pattern[i]) return false;
    }
    return true;
}

constexpr std::string_view kDateTimePattern = "dddd-dd-ddTdd:dd:dd";

// Checks nothing itself, so the range must already be known to hold digits: "2019" builds up as 2,
// 20, 201, 2019.
int number(std::string_view text, size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

// The sign does not count towards the width: 5 at width 2 gives "05", -5 at width 4 gives "-0005".
void appendPadded(std::string& out, int value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0) out += '-';
    if (static_cast<int>(digits.size()) < width) out.append(static_cast<size_t>(width) - digits.size(), '0');
    out += digits;
}

}  // namespace

std::string toSortableDateTime(std::chrono::local_seconds time) {
    using namespace std::chrono;
    // Rounding down, not towards zero, keeps the time of day from going negative before 1970: one
    // second before the epoch is 23:59:59 of the previous day.
    const local_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<seconds> clock{time - day};
    std::string out;
    out.reserve(19);
    appendPadded(out, static_cast<int>(date.year()), 4);
    out += '-';
    appendPadded(out, static_cast<int>(static_cast<unsigned>(date.month())), 2);
    out += '-';
    appendPadded(out, static_cast<int>(static_cast<unsigned>(date.day())), 2);
    out += 'T';
    appendPadded(out, static_cast<int>(clock.hours().count()), 2);
    out += ':';
    appendPadded(out, static_cast<int>(clock.minutes().count()), 2);
    out += ':';
    appendPadded(out, static_cast<int>(clock.seconds().count()), 2);
    return out;
}

std::optional<std::chrono::local_seconds> parseSortableDateTime(std::string_view text) {
    using namespace std::chrono;
    if (!matchesPattern(text, kDateTimePattern)) return std::nullopt;
    const year_month_day date{year(number(text, 0, 4)), month(static_cast<unsigned>(number(text, 5, 2))),
                              day(static_cast<unsigned>(number(text, 8, 2)))};
    const int hour = number(text, 11, 2), minute = number(text, 14, 2), second = number(text, 17, 2);
    // The pattern lets through any digits, so 2019-02-30 or a second of 60 is turned away here.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return local_days(date) + hours(hour) + minutes(minute) + seconds(second);
}

// The local calendar fields are put together again as if they had no zone, so when clocks go back
// the same value can come twice.
std::chrono::local_seconds localNow() {
    using namespace std::chrono;
    const std::time_t now = system_clock::to_time_t(system_clock::now());
    std::tm parts{};
    localtime_r(&now, &parts);
    const year_month_day date{year(parts.tm_year + 1900), month(static_cast<unsigned>(parts.tm_mon + 1)),
                              day(static_cast<unsigned>(parts.tm_mday))};
    return local_days(date) + hours(parts.tm_hour) + minutes(parts.tm_min) + seconds(parts.tm_sec);
}

// Only the shape counts, not the calendar. The length is tested first, so back() is not reached on
// an empty text.
bool isPhotoUid(std::string_view text) {
    return text.size() == kDateTimePattern.size() + 1 &&
           matchesPattern(text.substr(0, kDateTimePattern.size()), kDateTimePattern) && isDigit(text.back());
}

}  // namespace photos
