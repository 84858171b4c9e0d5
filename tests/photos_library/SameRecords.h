/*
 * Compares photo lists by content and reports the first mismatch in words, so a failed test names
 * the record and its fields. sameRecords walks both lists in step and hands each pair to
 * differences, which returns an empty text when the two agree. A field added to PhotoData goes
 * unnoticed until differences compares it too.
 */
#pragma once
// Record comparison for tests: every field, text absence included; floats as the same value
// (any NaN matches any NaN, -0 and 0 differ).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "photos/PhotoData.h"

namespace photos_testing {

// Plain == would reject two NaNs and accept -0 against 0, so the bits are compared, with NaN
// handled apart because its bit patterns vary.
inline bool sameFloat(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Quotes keep an empty text apart from an absent one in the message.
inline std::string describe(const photos::NullableString& s) { return s.isNull() ? "null" : "\"" + s.str() + "\""; }

inline std::string differences(const PhotoData& a, const PhotoData& b) {
    std::ostringstream out;
    auto text = [&](const char* name, const photos::NullableString& x, const photos::NullableString& y) {
        // Null state is compared as well as content, since a null and an empty text may read
        // alike.
        if (x.isNull() != y.isNull() || x.str() != y.str())
            out << name << ": " << describe(x) << " vs " << describe(y) << "; ";
    };
    auto number = [&](const char* name, float x, float y) {
        if (!sameFloat(x, y)) out << name << ": " << x << " vs " << y << "; ";
    };
    text("uid", a.uid, b.uid);
    text("customDate", a.customDate, b.customDate);
    number("latitude", a.latitude, b.latitude);
    number("longitude", a.longitude, b.longitude);
    number("position.x", a.position.x, b.position.x);
    number("position.y", a.position.y, b.position.y);
    number("position.z", a.position.z, b.position.z);
    number("rotation.x", a.rotation.x, b.rotation.x);
    number("rotation.y", a.rotation.y, b.rotation.y);
    number("rotation.z", a.rotation.z, b.rotation.z);
    number("rotation.w", a.rotation.w, b.rotation.w);
    if (a.starred != b.starred) out << "starred differs; ";
    text("prettyPlace", a.prettyPlace, b.prettyPlace);
    if (a.sessionID != b.sessionID) out << "sessionID: " << a.sessionID << " vs " << b.sessionID << "; ";
    number("scale", a.scale, b.scale);
    return out.str();
}

inline ::testing::AssertionResult sameRecords(const PhotoList& actual, const PhotoList& expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " records, expected " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        // Two null entries count as equal and are skipped before anything is dereferenced.
        if (!actual[i] || !expected[i]) {
            if (static_cast<bool>(actual[i]) != static_cast<bool>(expected[i]))
                return ::testing::AssertionFailure() << "record " << i << ": one of the two is null";
            continue;
        }
        const std::string diff = differences(*actual[i], *expected[i]);
        if (!diff.empty()) return ::testing::AssertionFailure() << "record " << i << ": " << diff;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace photos_testing
