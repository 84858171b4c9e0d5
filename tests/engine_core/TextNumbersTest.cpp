// Numbers written by people and other programs: the whole text is the number or it is refused.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <optional>

#include "engine/core/TextNumbers.h"

namespace {

// A text and the number it must give; an empty optional means that the text must be refused.
struct DecimalCase {
    const char* text;
    std::optional<double> value;
};

TEST(TextNumbers, DecimalsAreWholeFiniteAndLocaleFree) {
    // A decimal comma locale, where it exists, must change nothing.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because the pointer setlocale returns may be overwritten by the next call to it.
    const std::string restore = previous ? previous : "C";
    // Where this locale is not installed the call returns null and changes nothing, and the cases
    // below then run under the locale already set.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // The refusals cover a sign without digits, two signs, blanks at either end, a comma, trailing
    // letters, hexadecimal, and values that are not finite: "1e999" is beyond the largest double,
    // about 1.8e308.
    for (const DecimalCase& c : std::initializer_list<DecimalCase>{{"48.8584", 48.8584},
                                                                   {"+2.5", 2.5},
                                                                   {"-0.1246", -0.1246},
                                                                   {"1e3", 1000},
                                                                   {"7", 7},
                                                                   {"", std::nullopt},
                                                                   {"+", std::nullopt},
                                                                   {"-", std::nullopt},
                                                                   {"+-1", std::nullopt},
                                                                   {"++1", std::nullopt},
                                                                   {" 1", std::nullopt},
                                                                   {"1 ", std::nullopt},
                                                                   {"1,5", std::nullopt},
                                                                   {"1.5x", std::nullopt},
                                                                   {"nan", std::nullopt},
                                                                   {"inf", std::nullopt},
                                                                   {"1e999", std::nullopt},
                                                                   {"0x10", std::nullopt}}) {
        const auto got = engine::finiteDecimal(c.text);
        ASSERT_EQ(got.has_value(), c.value.has_value()) << "'" << c.text << "'";
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.value) << "'" << c.text << "'";
        }
    }
    // The locale belongs to the whole process, so the tests that run after this one would
    // otherwise inherit the change.
    std::setlocale(LC_NUMERIC, restore.c_str());
}

TEST(TextNumbers, WholeNumbersTakeNoFractionAndNoOverflow) {
    EXPECT_EQ(engine::wholeNumber("8080"), 8080);
    EXPECT_EQ(engine::wholeNumber("+7"), 7);
    EXPECT_EQ(engine::wholeNumber("-3"), -3);
    // "1e3" is refused here although finiteDecimal reads it as 1000, and "1.0" is refused although
    // its fraction is zero. The last text has twenty digits and exceeds even an unsigned 64-bit
    // integer, so it must give nothing, not a wrapped or clamped number.
    for (const char* bad : {"", "+", "1.0", "1e3", "12a", "+-2", "99999999999999999999"})
        EXPECT_FALSE(engine::wholeNumber(bad).has_value()) << "'" << bad << "'";
}

}  // namespace
