/*
 * Does calendar arithmetic by splitting a local time into its day and the time since midnight.
 * Month and year steps share a helper that clamps the day, while day steps are plain addition.
 */
#include "qz/utils/Calendar.h"

#include <algorithm>

namespace QZ::Calendar {
namespace {

using namespace std::chrono;

year_month_day dateOf(local_seconds pDate) { return year_month_day{floor<days>(pDate)}; }

// The same time of day on the given year and month, the day clamped to that month's length.
local_seconds onMonth(local_seconds pDate, year_month pTarget) {
    // Rounding down, not towards zero, finds the right day before 1970 too and keeps the time of
    // day from going negative.
    const local_days start = floor<days>(pDate);
    const unsigned day = static_cast<unsigned>(year_month_day{start}.day());
    const unsigned last = static_cast<unsigned>(year_month_day_last{pTarget / last_spec{}}.day());
    // The day is clamped before the conversion, which would otherwise carry 31 April over to 1
    // May.
    const local_days target{pTarget / std::chrono::day(std::min(day, last))};
    return target + (pDate - start);
}

}  // namespace

bool isLeapYear(int pYear) { return std::chrono::year(pYear).is_leap(); }

int daysInMonth(int pYear, int pMonth) {
    if (pMonth < 1 || pMonth > 12) return 0;
    return static_cast<int>(static_cast<unsigned>(
        year_month_day_last{std::chrono::year(pYear) / std::chrono::month(static_cast<unsigned>(pMonth)) / last}
            .day()));
}

int year(local_seconds pDate) { return static_cast<int>(dateOf(pDate).year()); }
int month(local_seconds pDate) { return static_cast<int>(static_cast<unsigned>(dateOf(pDate).month())); }
int day(local_seconds pDate) { return static_cast<int>(static_cast<unsigned>(dateOf(pDate).day())); }

local_seconds addDays(local_seconds pDate, int pDays) { return pDate + days(pDays); }

// The year_month sum carries across years in both directions: November 2015 plus 3 is February
// 2016, and January 2016 minus 1 is December 2015.
local_seconds addMonths(local_seconds pDate, int pMonths) {
    const year_month_day date = dateOf(pDate);
    return onMonth(pDate, year_month{date.year(), date.month()} + months(pMonths));
}

local_seconds addYears(local_seconds pDate, int pYears) {
    const year_month_day date = dateOf(pDate);
    return onMonth(pDate, year_month{date.year() + years(pYears), date.month()});
}

}  // namespace QZ::Calendar
