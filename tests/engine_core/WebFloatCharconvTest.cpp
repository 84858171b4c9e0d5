// The floating-point <charconv> the web build supplies itself (its libc++ has none) must write and
// read exactly what the standard library does here, since saved preferences, photo lists and flags
// round-trip through it on both.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>

#include "tools/web/compat/float_charconv.h"

namespace {

// Runs the same values through std::to_chars and ormaline_compat::to_chars and compares the texts,
// then reads texts back with ormaline_compat::from_chars. The standard library is the reference
// for writing; for reading, the expected value, error code and stopping point are spelled out.
// Chosen edge values come first, then random bit patterns from fixed seeds, so a failing value
// turns up again on the next run.
template <class T, class... Format> std::string standardText(T value, Format... format) {
    char buffer[400];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
    return std::string(buffer, done.ptr);
}

template <class T, class... Format> std::string webText(T value, Format... format) {
    char buffer[400];
    const auto done = ormaline_compat::to_chars(buffer, buffer + sizeof buffer, value, format...);
    EXPECT_EQ(done.ec, std::errc());
    return std::string(buffer, done.ptr);
}

// Compares the forms of to_chars one by one. They differ: without a format the shorter of fixed
// and scientific wins, so 100000 gives 1e+05, while general chooses by the exponent as printf
// does.
template <class T> void expectSameText(T value) {
    // Puts the value into the message of any failure below, including one raised inside webText.
    SCOPED_TRACE(standardText(value, std::chars_format::scientific, 20));
    EXPECT_EQ(webText(value), standardText(value));
    EXPECT_EQ(webText(value, std::chars_format::scientific), standardText(value, std::chars_format::scientific));
    EXPECT_EQ(webText(value, std::chars_format::general), standardText(value, std::chars_format::general));
    // Shortest fixed text is compared only for magnitudes below 1e30; fixed with six decimals, at
    // the end, is compared for every value.
    if (std::fabs(value) < 1e30) {
        EXPECT_EQ(webText(value, std::chars_format::fixed), standardText(value, std::chars_format::fixed));
    }
    for (int precision : {1, 7, 17})
        EXPECT_EQ(webText(value, std::chars_format::general, precision), standardText(value, std::chars_format::general, precision));
    // The longest text here is the largest double: 309 digits, a point, six decimals and perhaps a
    // sign, which fits the 400 characters.
    EXPECT_EQ(webText(value, std::chars_format::fixed, 6), standardText(value, std::chars_format::fixed, 6));
}

// Leaving out used means the whole text must be consumed; otherwise it is the number of characters
// read before stopping.
template <class T> T webRead(const std::string& text, std::errc expected = std::errc(), size_t used = std::string::npos) {
    // A start value that no parsed text here yields, so callers can tell that a failed read left
    // it untouched.
    T value = T(-12345);
    const auto done = ormaline_compat::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(done.ec, expected) << text;
    EXPECT_EQ(static_cast<size_t>(done.ptr - text.data()), used == std::string::npos ? text.size() : used) << text;
    return value;
}

TEST(WebFloatCharconv, WritesWhatTheStandardLibraryWritesForChosenValues) {
    // Includes negative zero, which must keep its sign, the smallest subnormal, the largest finite
    // and the smallest normal double, and 2^53 + 1, which is no double and rounds to 2^53.
    for (double v : {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 1.5, 100.0, 123456.0, 1234567.0, 1e20, 1e21, 1e22, 1e23,
                     1e-4, 1e-5, 0.000123, 5e-324, 1.7976931348623157e308, 2.2250738585072014e-308,
                     43.1566, -77.6088, 59.9, 1.0 / 3.0, 9007199254740993.0, 0.30000000000000004})
        expectSameText(v);
    for (float v : {0.0f, 1.0f, 0.1f, 1.5f, 100.0f, 16777216.0f, 3.4028235e38f, 1e-45f, 1.17549435e-38f, 43.1566f, -77.6088f})
        expectSameText(v);
}

TEST(WebFloatCharconv, WritesWhatTheStandardLibraryWritesForRandomBitPatterns) {
    std::mt19937_64 random(20261226);
    for (int i = 0; i < 20000; ++i) {
        const double d = std::bit_cast<double>(random());
        const float f = std::bit_cast<float>(static_cast<uint32_t>(random()));
        // Random bits also form infinities and NaNs, which are skipped.
        if (std::isfinite(d)) expectSameText(d);
        if (std::isfinite(f)) expectSameText(f);
        if (HasFailure()) return;  // one value's report is enough
    }
}

TEST(WebFloatCharconv, ReadsBackEveryShortestText) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const double d = std::bit_cast<double>(random());
        const float f = std::bit_cast<float>(static_cast<uint32_t>(random()));
        if (std::isfinite(d)) {
            // Compared exactly, not nearly: the shortest text must still identify one single
            // double.
            EXPECT_EQ(webRead<double>(webText(d)), d);
        }
        if (std::isfinite(f)) {
            EXPECT_EQ(webRead<float>(webText(f)), f);
        }
        if (HasFailure()) return;
    }
}

TEST(WebFloatCharconv, ReadsAsTheStandardSaysWhereTheTextStopsOrIsNoNumber) {
    EXPECT_EQ(webRead<double>("12.5e3"), 12500.0);
    EXPECT_EQ(webRead<double>("-0.25"), -0.25);
    EXPECT_EQ(webRead<double>(".5"), 0.5);
    EXPECT_EQ(webRead<double>("5."), 5.0);
    EXPECT_EQ(webRead<double>("7e", std::errc(), 1), 7.0);    // an exponent without digits is not read
    EXPECT_EQ(webRead<double>("7e+x", std::errc(), 1), 7.0);
    EXPECT_EQ(webRead<double>("3.5abc", std::errc(), 3), 3.5);
    EXPECT_EQ(webRead<double>("0x10", std::errc(), 1), 0.0);  // no hexadecimal in the general format
    EXPECT_TRUE(std::isinf(webRead<double>("-inf")));
    EXPECT_TRUE(std::isinf(webRead<double>("Infinity")));
    EXPECT_TRUE(std::isnan(webRead<double>("nan")));
    // Nothing may be consumed here: from_chars skips no leading space and takes no plus sign.
    for (const char* none : {"", "+1", " 1", "-", ".", "e5", "x"}) EXPECT_EQ(webRead<double>(none, std::errc::invalid_argument, 0), -12345.0);
    // Out of range leaves the value as it was, as the standard asks.
    EXPECT_EQ(webRead<double>("1e400", std::errc::result_out_of_range), -12345.0);
    // 1e39 would fit a double but is above the largest float, about 3.4e38.
    EXPECT_EQ(webRead<float>("1e39", std::errc::result_out_of_range), -12345.0f);
    // Too small is also out of range, not a quiet zero.
    EXPECT_EQ(webRead<double>("1e-400", std::errc::result_out_of_range), -12345.0);
}

TEST(WebFloatCharconv, ReportsATooSmallBuffer) {
    // 0.125 needs five characters, so three cannot hold it.
    char buffer[3];
    const auto done = ormaline_compat::to_chars(buffer, buffer + sizeof buffer, 0.125);
    EXPECT_EQ(done.ec, std::errc::value_too_large);
    EXPECT_EQ(done.ptr, buffer + sizeof buffer);
}

}  // namespace
