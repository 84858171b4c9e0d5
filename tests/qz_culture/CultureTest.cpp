// Dates and numbers in the device's culture (en-US and de-DE), the culture taken from the
// environment, and the calendar arithmetic of the date wheels.
#include <gtest/gtest.h>

#include <cstdlib>

#include "qz/utils/Calendar.h"
#include "qz/utils/Culture.h"
#include "qz/utils/HelperFunctions.h"

using namespace std::chrono;
using QZ::Culture;

namespace {

// Midnight of the given date plus the time of day. The result is a local time without a zone, so
// the expected texts don't depend on the zone of the machine. The fields are not checked, so
// callers must pass a real date.
local_seconds at(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0) {
    return local_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min) + seconds(s);
}

// Clears the three variables before each test, so that a setting from the shell or from an earlier
// test can't decide the culture. Nothing is put back afterwards. The Calendar tests below don't
// read the environment and do without this fixture.
class CultureTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) unsetenv(variable);
    }
};

}  // namespace

// The settings pile up without being cleared, each added one outranking those before it: LANG,
// then LC_TIME, then LC_ALL. The answer changes within one test, so the name must be worked out
// from the environment on each call and not kept from the first.
TEST_F(CultureTest, TheCultureComesFromTheEnvironmentInItsOrderAndDefaultsToUSEnglish) {
    EXPECT_EQ(Culture::name(), "en_US");
    // C names no language, so the default stands just as with nothing set.
    setenv("LANG", "C", 1);
    EXPECT_EQ(Culture::name(), "en_US");
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(Culture::name(), "fr_FR");
    // LANG still says fr_FR here. Both the encoding after the dot and the modifier after the @ are
    // cut off.
    setenv("LC_TIME", "de_DE.UTF-8@euro", 1);
    EXPECT_EQ(Culture::name(), "de_DE");
    setenv("LC_ALL", "", 1);
    EXPECT_EQ(Culture::name(), "de_DE") << "an empty setting counts as unset";
    // A dash between language and region is turned into an underscore.
    setenv("LC_ALL", "en-GB", 1);
    EXPECT_EQ(Culture::name(), "en_GB");
}

TEST_F(CultureTest, WeekdayTimeShortDateAndMonthNamesInUSEnglish) {
    setenv("LC_ALL", "en_US.UTF-8", 1);
    // 17:03:09 becomes 05:03 PM: the seconds are dropped and the hour is padded to two digits. The
    // space and the line break after the weekday are part of the expected text.
    EXPECT_EQ(Culture::weekdayAndTime(at(2019, 5, 4, 17, 3, 9)), "Saturday \n05:03 PM");
    // The twelve-hour clock has no hour 0, so five past midnight is 12:05 AM, and noon in the next
    // check is 12:00 PM.
    EXPECT_EQ(Culture::weekdayAndTime(at(2020, 1, 1, 0, 5)), "Wednesday \n12:05 AM");
    EXPECT_EQ(Culture::weekdayAndTime(at(2020, 1, 1, 12, 0)), "Wednesday \n12:00 PM");
    EXPECT_EQ(Culture::shortDate(at(2019, 5, 4, 17, 3)), "5/4/2019");
    EXPECT_EQ(Culture::shortDate(at(1999, 12, 31)), "12/31/1999") << "four digits for the year";
    EXPECT_EQ(Culture::monthName(1), "January");
    EXPECT_EQ(Culture::monthName(9), "September");
    // Months count from 1, and a number outside 1 to 12 gives an empty name.
    EXPECT_EQ(Culture::monthName(0), "");
    EXPECT_EQ(Culture::monthName(13), "");
}

TEST_F(CultureTest, WeekdayTimeShortDateAndMonthNamesInGerman) {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    // Only the weekday is translated; the time keeps the twelve-hour form with PM in German too.
    EXPECT_EQ(Culture::weekdayAndTime(at(2019, 5, 4, 17, 3, 9)), "Samstag \n05:03 PM");
    // Here day and month are padded to two digits, unlike the 5/4/2019 of US English.
    EXPECT_EQ(Culture::shortDate(at(2019, 5, 4, 17, 3)), "04.05.2019");
    EXPECT_EQ(Culture::monthName(3), "März");
    EXPECT_EQ(Culture::monthName(12), "Dezember");
}

TEST_F(CultureTest, AShortDateReadsBackInItsCulture) {
    for (const char* culture : {"en_US", "de_DE"}) {
        SCOPED_TRACE(culture);
        setenv("LC_ALL", culture, 1);
        // The short date holds no time, so 17:03 is lost and the date reads back as midnight. 4
        // May also catches swapped fields, since 5/4 and 04.05 must both give the same day.
        EXPECT_EQ(Culture::parseShortDate(Culture::shortDate(at(2019, 5, 4, 17, 3))), at(2019, 5, 4));
        EXPECT_EQ(Culture::parseShortDate("not a date"), std::nullopt);
        EXPECT_EQ(Culture::parseShortDate(""), std::nullopt);
    }
    setenv("LC_ALL", "en_US", 1);
    // The whole text has to be a date; a valid beginning is not enough.
    EXPECT_EQ(Culture::parseShortDate("5/4/2019 and more"), std::nullopt);
}

TEST_F(CultureTest, FloatsTakeTheCulturesDecimalMarkAndOtherwiseTheInvariantForm) {
    struct Case {
        float value;
        const char* us;
        const char* german;
    };
    // The mark is the only thing that differs between the columns. 1234567 gets no grouping marks
    // in either culture, and values without a fraction come out the same in both.
    const Case cases[] = {
        {43.1566f, "43.1566", "43,1566"},
        {-77.6088f, "-77.6088", "-77,6088"},
        {0.0f, "0", "0"},
        {12.0f, "12", "12"},
        {1e-5f, "1E-05", "1E-05"},
        {0.5f, "0.5", "0,5"},
        {1234567.0f, "1234567", "1234567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.us);
        setenv("LC_ALL", "en_US", 1);
        EXPECT_EQ(Culture::floatToString(c.value), c.us);
        EXPECT_EQ(Culture::floatToString(c.value), QZ::HelperFunctions::floatToString(c.value)) << "as the invariant";
        setenv("LC_ALL", "de_DE", 1);
        EXPECT_EQ(Culture::floatToString(c.value), c.german);
    }
    // LC_ALL is still de_DE from the last pass of the loop, which is what gives this check its
    // meaning.
    EXPECT_EQ(QZ::HelperFunctions::floatToString(0.5f), "0.5") << "the invariant helper stays invariant";
}

TEST_F(CultureTest, YearsBeforeTheGregorianReformAreStillGregorian) {
    setenv("LC_ALL", "en_US", 1);
    // A formatter that switched to the Julian calendar for old dates would write 2/24/1000 here.
    EXPECT_EQ(Culture::shortDate(at(1000, 3, 1)), "3/1/1000");
    // Read on the Julian calendar, the same day would be 24 February.
    EXPECT_EQ(Culture::format(at(1000, 3, 1), "EEEE d MMMM"), "Saturday 1 March");
}

TEST(Calendar, DaysInMonthAndLeapYears) {
    using namespace QZ::Calendar;
    EXPECT_EQ(daysInMonth(2019, 2), 28);
    EXPECT_EQ(daysInMonth(2016, 2), 29);
    // 1900 divides by 100 but not by 400, so February has 28 days; 2000 divides by 400 and has 29.
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(2019, 4), 30);
    EXPECT_EQ(daysInMonth(2019, 12), 31);
    // A month outside 1 to 12 has 0 days.
    EXPECT_EQ(daysInMonth(2019, 0), 0);
    EXPECT_EQ(daysInMonth(2019, 13), 0);
    EXPECT_TRUE(isLeapYear(2016));
    EXPECT_FALSE(isLeapYear(2100));
    // Year 0 divides by 400 and so counts as a leap year.
    EXPECT_TRUE(isLeapYear(0));
}

TEST(Calendar, AddingKeepsTheTimeOfDayAndClampsTheDayToTheTargetMonth) {
    using namespace QZ::Calendar;
    struct Case {
        const char* name;
        local_seconds from, to;
    };
    // The functions run while the table is filled, so from already holds the result and the loop
    // only compares. A month after 31 January 2019 would be 31 February, which is cut back to the
    // 28th, or to the 29th in 2016; the 8:30:15 stays. Three months back from February 2019
    // borrows a year and lands in November 2018.
    const Case cases[] = {
        {"a day into the next month", addDays(at(2019, 1, 31, 8, 30, 15), 1), at(2019, 2, 1, 8, 30, 15)},
        {"days back over a year", addDays(at(2019, 1, 1, 23, 59, 59), -1), at(2018, 12, 31, 23, 59, 59)},
        {"31 January plus a month", addMonths(at(2019, 1, 31, 8, 30, 15), 1), at(2019, 2, 28, 8, 30, 15)},
        {"31 January plus a month, leap year", addMonths(at(2016, 1, 31, 6), 1), at(2016, 2, 29, 6)},
        {"months back over a year", addMonths(at(2019, 2, 15, 1), -3), at(2018, 11, 15, 1)},
        {"29 February plus a year", addYears(at(2016, 2, 29, 12), 1), at(2017, 2, 28, 12)},
        {"29 February plus four years", addYears(at(2016, 2, 29, 12), 4), at(2020, 2, 29, 12)},
        {"years back", addYears(at(2019, 7, 4, 9), -19), at(2000, 7, 4, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.from, c.to);
    }
    // The names are written in full because std::chrono, opened for the whole file, has its own
    // year, month and day.
    EXPECT_EQ(QZ::Calendar::year(at(2019, 5, 4, 17)), 2019);
    EXPECT_EQ(QZ::Calendar::month(at(2019, 5, 4, 17)), 5);
    EXPECT_EQ(QZ::Calendar::day(at(2019, 5, 4, 17)), 4);
}
