// Time text, enumeration parsing, day tests, XML parsing and culture-independent float text.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <locale>
#include <string>

#include "engine/core/Log.h"
#include "qz/utils/EnumNames.h"
#include "qz/utils/HelperFunctions.h"

using QZ::HelperFunctions;
using namespace std::chrono;

namespace {

// Checks the helpers mostly through tables of input and expected text, with a three-value
// enumeration standing in for a real one. Log output is part of the contract: a capture sink is
// attached before the calls, so a test can tell a silent fallback from a reported one. The number
// tests run first in the ordinary locale and then in a fixture that switches the whole process to
// a decimal comma and back.
enum class Fruit { APPLE = 0, PEAR = 1, PLUM = 2 };

}  // namespace

// The enumeration helpers read names from this specialisation, which has to be declared before the
// first use of them with Fruit. The order of members is the order of the lists, and typeName
// appears in the log message for an unknown name.
template <> struct QZ::EnumNames<Fruit> {
    static constexpr std::string_view typeName = "Fruit";
    static constexpr std::array members{std::pair{Fruit::APPLE, std::string_view("APPLE")},
                                        std::pair{Fruit::PEAR, std::string_view("PEAR")},
                                        std::pair{Fruit::PLUM, std::string_view("PLUM")}};
};

TEST(HelperFunctions, TimeStringShowsMinutesSecondsAndTenthsWithLeadingZeros) {
    struct Case {
        float seconds;
        const char* text;
    };
    // The last field is the tenths digit padded to two places, not hundredths: 65.3 gives 1
    // minute, 5 seconds and 3 tenths, so "01:05.03". Further digits are cut, not rounded, so 9.95
    // ends in 09. There is no hours field: 3725 seconds is 62 minutes and 5 seconds.
    const std::array<Case, 6> cases{{
        {65.3f, "01:05.03"},
        {0.0f, "00:00.00"},
        {9.95f, "00:09.09"},
        {600.5f, "10:00.05"},
        {59.99f, "00:59.09"},
        {3725.0f, "62:05.00"},
    }};
    for (const Case& c : cases) EXPECT_EQ(HelperFunctions::convertFloatToTimeString(c.seconds), c.text) << c.seconds;
}

TEST(HelperFunctions, DeviceQuestionsHaveFixedAnswers) {
    EXPECT_FALSE(HelperFunctions::isIPad());
    EXPECT_TRUE(HelperFunctions::isLowQualityDevice());
}

TEST(HelperFunctions, EnumerationsListAndParseByExactName) {
    EXPECT_EQ(HelperFunctions::getEnumList<Fruit>(), (std::vector<Fruit>{Fruit::APPLE, Fruit::PEAR, Fruit::PLUM}));
    EXPECT_EQ(HelperFunctions::getEnumNames<Fruit>(), (std::vector<std::string>{"APPLE", "PEAR", "PLUM"}));

    auto log = engine::CaptureLogSink::attach();
    EXPECT_EQ(HelperFunctions::stringToEnum<Fruit>("PLUM", true), Fruit::PLUM);
    EXPECT_EQ(HelperFunctions::stringToEnum<Fruit>("", true), Fruit::APPLE);
    EXPECT_TRUE(log->lines().empty()) << "the empty string is the default without complaint";
    // The wrong case falls back to APPLE, and with false as the second argument nothing is logged.
    EXPECT_EQ(HelperFunctions::stringToEnum<Fruit>("plum", false), Fruit::APPLE) << "names are case-sensitive";
    EXPECT_TRUE(log->lines().empty());
    // The same fallback with logging on: the caller gets APPLE either way, so the log line is the
    // only sign that the name was unknown.
    EXPECT_EQ(HelperFunctions::stringToEnum<Fruit>("KIWI", true), Fruit::APPLE);
    EXPECT_TRUE(log->contains("[QZUtils](stringToEnum) No enum of type Fruit named \"KIWI\""));
    // A value with no entry in members is written as its number.
    EXPECT_EQ(QZ::enumName(static_cast<Fruit>(7)), "7");
}

TEST(HelperFunctions, DaysCompareByCalendarDateNotByTwentyFourHours) {
    const local_days may4 = local_days{2019y / May / 4};
    EXPECT_TRUE(HelperFunctions::isSameDay(may4 + 1s, may4 + 23h + 59min + 59s));
    // One second apart but on either side of midnight, so not the same day.
    EXPECT_FALSE(HelperFunctions::isSameDay(may4 + 23h + 59min + 59s, may4 + days(1)));
    // The same day and month in another year must not match.
    EXPECT_FALSE(HelperFunctions::isSameDay(may4, local_days{2018y / May / 4}));

    // Midnight at the start of the current local day; the offsets below are counted from it.
    const local_days today = floor<days>(HelperFunctions::localNow());
    EXPECT_TRUE(HelperFunctions::isToday(today));
    EXPECT_TRUE(HelperFunctions::isToday(today + 23h + 59min + 59s));
    EXPECT_FALSE(HelperFunctions::isToday(today - 1s));
    // Late yesterday is yesterday even when "now" is only minutes after midnight.
    EXPECT_TRUE(HelperFunctions::isYesterday(today - 1s));
    // Yesterday runs from its own midnight, included, to the last second before today; one second
    // earlier is already outside.
    EXPECT_TRUE(HelperFunctions::isYesterday(today - days(1)));
    EXPECT_FALSE(HelperFunctions::isYesterday(today - days(1) - 1s));
    EXPECT_FALSE(HelperFunctions::isYesterday(today));
}

TEST(HelperFunctions, LocalNowIsTheWallClockInTheLocalZone) {
    // With the zone set to UTC and reread by tzset, local time and system time have the same count
    // since the epoch and can be subtracted. The two seconds allowed cover the gap between the two
    // clock readings and the cut to whole seconds.
    setenv("TZ", "UTC", 1);
    tzset();
    const auto utcNow = floor<seconds>(system_clock::now());
    const auto local = HelperFunctions::localNow();
    EXPECT_LE(std::abs((local.time_since_epoch() - utcNow.time_since_epoch()).count()), 2);
}

TEST(HelperFunctions, CreateXmlParsesOrLogsWhyNot) {
    auto log = engine::CaptureLogSink::attach();
    auto doc = HelperFunctions::createXml("<photos><p uid=\"x\"/></photos>", true);
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->child("photos").child("p").attribute("uid").value(), "x");

    EXPECT_EQ(HelperFunctions::createXml("", true), nullptr);
    EXPECT_EQ(HelperFunctions::createXml(static_cast<const char*>(nullptr), true), nullptr);
    // A null pointer is treated like an empty string, so the two calls above leave the same line
    // twice.
    EXPECT_EQ(log->count("[HelperFunctions](createXml) No content in string"), 2u);

    EXPECT_EQ(HelperFunctions::createXml("<a><b></a>", true), nullptr);
    EXPECT_TRUE(log->contains("[HelperFunctions](createXml) Unable to parse xml, error: "));
    // The sink keeps the earlier lines, so silence is shown by an unchanged count, not by an empty
    // log.
    const size_t lines = log->lines().size();
    EXPECT_EQ(HelperFunctions::createXml("<a>", false), nullptr);
    EXPECT_EQ(HelperFunctions::createXml("", false), nullptr);
    EXPECT_EQ(log->lines().size(), lines) << "quiet when not asked to log";
}

TEST(HelperFunctions, FloatTextIsGeneralFormatWithSevenDigits) {
    struct Case {
        float value;
        const char* text;
    };
    // Seven significant digits are kept. 1234567 fits and stays plain, while 12345678 has eight
    // and becomes 1.234568E+07, rounded. On the small side 0.0001 is still plain and 0.00001
    // switches to an exponent of at least two digits. Negative zero loses its sign.
    const std::array<Case, 12> cases{{
        {1.5f, "1.5"},
        {0.1f, "0.1"},
        {-2.0f, "-2"},
        {1234567.0f, "1234567"},
        {12345678.0f, "1.234568E+07"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {1.0f / 3.0f, "0.3333333"},
        {-0.0f, "0"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    }};
    for (const Case& c : cases) EXPECT_EQ(HelperFunctions::floatToString(c.value), c.text) << c.text;
}

TEST(HelperFunctions, ParseFloatTakesTheInvariantFormAndOtherwiseTheDefault) {
    struct Case {
        const char* text;
        float expected;
    };
    // The default passed below is 7, which is none of the expected values, so a refused text
    // cannot pass by chance. 1e-50 is too small for a float and gives 0, not the default.
    const std::array<Case, 11> numbers{{
        {"1.5", 1.5f},
        {"  -2.25\t", -2.25f},
        {"+3", 3.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1e3", 1000.0f},
        {"2.5E-2", 0.025f},
        {"1e-50", 0.0f},
        {"Infinity", std::numeric_limits<float>::infinity()},
        {"-infinity", -std::numeric_limits<float>::infinity()},
        {"0", 0.0f},
    }};
    for (const Case& c : numbers) EXPECT_EQ(HelperFunctions::parseFloat(c.text, 7), c.expected) << c.text;
    // NaN is unequal to itself, so it cannot go in the table that compares with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(HelperFunctions::parseFloat("NaN", 7)));

    // The whole text has to be a number: trailing characters, a comma, hexadecimal, the short
    // "inf" and an exponent without digits give the default. So does 1e40, which is above the
    // largest float, unlike the underflow above.
    for (const char* bad : {"abc", "", "1,5", "1.5x", "0x10", "inf", "1e", "--1", "1e40", ". ", "1 2"})
        EXPECT_EQ(HelperFunctions::parseFloat(bad, 7), 7.0f) << '"' << bad << '"';
}

// The process runs in a language whose decimal mark is a comma; the locale is built from the
// system's locale sources into a temporary folder.
class DecimalCommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes running side by side out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("ormaline-locale-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << "localedef (Debian package locales) is needed";
        // LOCPATH tells the C library where to look for locales, so it must be set before
        // setlocale asks for this one.
        setenv("LOCPATH", folder.c_str(), 1);
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
        // The C locale governs functions such as snprintf, and the C++ global locale governs
        // streams created later; both are switched so that neither route can hide a dependence on
        // the locale.
        std::locale::global(std::locale("de_DE.UTF-8"));
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5") << "the locale must really use a decimal comma";
    }
    void TearDown() override {
        // Both locales are restored so that later tests in this process do not see a decimal
        // comma.
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
};

TEST_F(DecimalCommaLocale, FloatTextStillUsesThePoint) {
    EXPECT_EQ(HelperFunctions::parseFloat("1.5", 0), 1.5f);
    EXPECT_EQ(HelperFunctions::parseFloat("-0.25e1", 0), -2.5f);
    EXPECT_EQ(HelperFunctions::parseFloat("abc", 7), 7.0f);
    // The comma is refused even where it is the local decimal mark.
    EXPECT_EQ(HelperFunctions::parseFloat("1,5", 7), 7.0f);
    EXPECT_EQ(HelperFunctions::floatToString(1.5f), "1.5");
    EXPECT_EQ(HelperFunctions::floatToString(12345678.0f), "1.234568E+07");
}
