// The forty curves against values worked out independently in double precision from the
// published equations (the OutIn rows by joining the Out and In curves on the two halves).
#include <gtest/gtest.h>

#include <cmath>

#include "qz/tween/Ease.h"

using QZ::Tween::Ease;
using QZ::Tween::EaseDelegate;

namespace {

struct CurveCase {
    const char* name;
    EaseDelegate curve;
    float expected[5];  // at t = 0, d/4, d/2, 3d/4, d
};

constexpr float B = 2.0f, C = 3.0f, D = 1.5f;

const CurveCase CURVES[] = {
    {"Linear", &Ease::Linear, {2, 2.75, 3.5, 4.25, 5}},
    {"In", &Ease::In, {2, 2.1875, 2.75, 3.6875, 5}},
    {"Out", &Ease::Out, {2, 3.3125, 4.25, 4.8125, 5}},
    {"InOut", &Ease::InOut, {2, 2.375, 3.5, 4.625, 5}},
    {"CubicIn", &Ease::CubicIn, {2, 2.046875, 2.375, 3.265625, 5}},
    {"CubicOut", &Ease::CubicOut, {2, 3.734375, 4.625, 4.953125, 5}},
    {"CubicInOut", &Ease::CubicInOut, {2, 2.1875, 3.5, 4.8125, 5}},
    {"CubicOutIn", &Ease::CubicOutIn, {2, 3.3125, 3.5, 3.6875, 5}},
    {"QuartIn", &Ease::QuartIn, {2, 2.01171875, 2.1875, 2.94921875, 5}},
    {"QuartOut", &Ease::QuartOut, {2, 4.05078125, 4.8125, 4.98828125, 5}},
    {"QuartInOut", &Ease::QuartInOut, {2, 2.09375, 3.5, 4.90625, 5}},
    {"QuartOutIn", &Ease::QuartOutIn, {2, 3.40625, 3.5, 3.59375, 5}},
    {"QuintIn", &Ease::QuintIn, {2, 2.00292969, 2.09375, 2.71191406, 5}},
    {"QuintOut", &Ease::QuintOut, {2, 4.28808594, 4.90625, 4.99707031, 5}},
    {"QuintInOut", &Ease::QuintInOut, {2, 2.046875, 3.5, 4.953125, 5}},
    {"QuintOutIn", &Ease::QuintOutIn, {2, 3.453125, 3.5, 3.546875, 5}},
    {"SineIn", &Ease::SineIn, {2, 2.2283614, 2.87867966, 3.8519497, 5}},
    {"SineOut", &Ease::SineOut, {2, 3.1480503, 4.12132034, 4.7716386, 5}},
    {"SineInOut", &Ease::SineInOut, {2, 2.43933983, 3.5, 4.56066017, 5}},
    {"SineOutIn", &Ease::SineOutIn, {2, 3.06066017, 3.5, 3.93933983, 5}},
    {"CircIn", &Ease::CircIn, {2, 2.09526249, 2.40192379, 3.01568652, 5}},
    {"CircOut", &Ease::CircOut, {2, 3.98431348, 4.59807621, 4.90473751, 5}},
    {"CircInOut", &Ease::CircInOut, {2, 2.20096189, 3.5, 4.79903811, 5}},
    {"CircOutIn", &Ease::CircOutIn, {2, 3.29903811, 3.5, 3.70096189, 5}},
    {"ExpoIn", &Ease::ExpoIn, {2, 2.01657282, 2.09375, 2.53033009, 5}},
    {"ExpoOut", &Ease::ExpoOut, {2, 4.46966991, 4.90625, 4.98342718, 5}},
    {"ExpoInOut", &Ease::ExpoInOut, {2, 2.046875, 3.5, 4.953125, 5}},
    {"ExpoOutIn", &Ease::ExpoOutIn, {2, 3.453125, 3.5, 3.546875, 5}},
    {"ElasticIn", &Ease::ElasticIn, {2, 1.98342718, 1.953125, 2.26516504, 5}},
    {"ElasticOut", &Ease::ElasticOut, {2, 4.73483496, 5.046875, 5.01657282, 5}},
    {"ElasticInOut", &Ease::ElasticInOut, {2, 2.03590833, 3.5, 4.96409167, 5}},
    {"ElasticOutIn", &Ease::ElasticOutIn, {2, 3.46409167, 3.49974563, 3.5234375, 5}},
    {"BackIn", &Ease::BackIn, {2, 1.80759031, 1.7369075, 2.54777094, 5}},
    {"BackOut", &Ease::BackOut, {2, 4.45222906, 5.2630925, 5.19240969, 5}},
    {"BackInOut", &Ease::BackInOut, {2, 1.70095447, 3.5, 5.29904553, 5}},
    {"BackOutIn", &Ease::BackOutIn, {2, 3.79904553, 3.5, 3.20095447, 5}},
    {"BounceIn", &Ease::BounceIn, {2, 2.08203125, 2.703125, 3.58203125, 5}},
    {"BounceOut", &Ease::BounceOut, {2, 3.41796875, 4.296875, 4.91796875, 5}},
    {"BounceInOut", &Ease::BounceInOut, {2, 2.3515625, 3.5, 4.6484375, 5}},
    {"BounceOutIn", &Ease::BounceOutIn, {2, 3.1484375, 3.5, 3.8515625, 5}},
};

}  // namespace

TEST(Ease, FortyDistinctCurvesMatchTheEquations) {
    ASSERT_EQ(std::size(CURVES), 40u);
    for (const CurveCase& row : CURVES) {
        for (int i = 0; i < 5; ++i) {
            const float t = D * static_cast<float>(i) / 4.0f;
            EXPECT_NEAR(row.curve(t, B, C, D), row.expected[i], 2e-5f) << row.name << " at t = " << t;
        }
        for (const CurveCase& other : CURVES) {
            if (&other != &row) {
                EXPECT_NE(other.curve, row.curve) << row.name << " and " << other.name;
            }
        }
    }
}

TEST(Ease, EndsAreExactWhereTheCurveSaysSo) {
    // Exponential and elastic curves special-case both ends; a step's first frame and its final
    // write rely on the start being b exactly.
    for (const CurveCase& row : CURVES) {
        EXPECT_EQ(row.curve(0.0f, B, C, D), B) << row.name;
    }
    const EaseDelegate exactAtTheEnd[] = {&Ease::ExpoOut,    &Ease::ExpoInOut,    &Ease::ElasticIn,
                                          &Ease::ElasticOut, &Ease::ElasticInOut, &Ease::ElasticOutIn};
    for (EaseDelegate curve : exactAtTheEnd) EXPECT_EQ(curve(D, B, C, D), B + C);
}

TEST(Ease, OutInVariantsMeetHalfwayFromBothSides) {
    const EaseDelegate outIn[] = {&Ease::CubicOutIn, &Ease::QuartOutIn,  &Ease::QuintOutIn,
                                  &Ease::SineOutIn,  &Ease::CircOutIn,   &Ease::ExpoOutIn,
                                  &Ease::BackOutIn,  &Ease::BounceOutIn, &Ease::ElasticOutIn};
    const float half = B + C / 2.0f;
    for (EaseDelegate curve : outIn) {
        const float justBefore = curve(D / 2.0f - 1e-4f, B, C, D);
        const float at = curve(D / 2.0f, B, C, D);
        // The elastic one passes the midpoint with its decayed ripple (2^-10 of the amplitude).
        EXPECT_NEAR(at, half, 1e-3f);
        EXPECT_NEAR(justBefore, at, 2e-3f);
    }
    // Just before the end the elastic out-in curve is still well short of the destination; the
    // explicit end value only applies at the end itself.
    EXPECT_NEAR(Ease::ElasticOutIn(D * 0.9999f, 0.0f, 1.0f, D), 0.97f, 0.03f);
    EXPECT_EQ(Ease::ElasticOutIn(D, 0.0f, 1.0f, D), 1.0f);
}

TEST(Ease, NegativeChangeMirrorsTheCurve) {
    // Every curve is linear in the change: a fall of c mirrors a rise of c about b.
    for (const CurveCase& row : CURVES) {
        for (float t : {0.2f, 0.7f, 1.3f}) {
            EXPECT_NEAR(row.curve(t, B, -C, D) - B, -(row.curve(t, B, C, D) - B), 1e-5f) << row.name;
        }
    }
}
