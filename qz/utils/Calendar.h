#pragma once
// Calendar arithmetic on local date-times, proleptic Gregorian. Every operation keeps the time of
// day. Adding months or years keeps the day of the month where the target month has it, else
// gives that month's last day (31 January plus one month is 28 or 29 February; 29 February 2016
// plus one year is 28 February 2017).
#include <chrono>

namespace QZ::Calendar {

bool isLeapYear(int pYear);
// 28 to 31; 0 for a month outside 1 to 12.
int daysInMonth(int pYear, int pMonth);

int year(std::chrono::local_seconds pDate);
int month(std::chrono::local_seconds pDate);
int day(std::chrono::local_seconds pDate);

std::chrono::local_seconds addDays(std::chrono::local_seconds pDate, int pDays);
std::chrono::local_seconds addMonths(std::chrono::local_seconds pDate, int pMonths);
std::chrono::local_seconds addYears(std::chrono::local_seconds pDate, int pYears);

}  // namespace QZ::Calendar
