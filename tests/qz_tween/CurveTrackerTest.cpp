// Waves around the starting value, the log line for unknown names, and stop.
#include <gtest/gtest.h>

#include <cmath>

#include "Probe.h"
#include "engine/core/Log.h"
#include "qz/tween/CurveTracker.h"

using namespace QZ::Tween;
using tween_test::Probe;

TEST(CurveTracker, SineAndCosineWavesSwingAroundTheStartingValue) {
    Probe probe;
    probe.x(10.0f);
    probe.y(-4.0f);
    CurveTracker curves;
    curves.start(&probe, 2.0f, 3.0f, CurveTracker::TYPE::SIN, {"x"});
    curves.start(&probe, 2.0f, 0.5f, CurveTracker::TYPE::COS, {"y"});
    probe.x(100.0f);  // the centre was taken at start

    curves.update(0.0f);
    EXPECT_FLOAT_EQ(probe.x(), 10.0f);         // a sine starts on its centre
    EXPECT_FLOAT_EQ(probe.y(), -4.0f + 0.5f);  // a cosine jumps to the top
    curves.update(0.25f);
    EXPECT_NEAR(probe.x(), 10.0f + 3.0f * std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(probe.y(), -4.0f + 0.5f * std::cos(0.5f), 1e-5f);

    // Hours of frames: the phase stays within one turn, so the wave keeps its precision.
    for (int i = 0; i < 200000; ++i) curves.update(1.0f / 60.0f);
    const float phase = std::fmod(0.5f + 2.0f * (200000 / 60.0f), 6.2831855f);
    EXPECT_NEAR(probe.x(), 10.0f + 3.0f * std::sin(phase), 0.05f);
    EXPECT_GE(probe.x(), 7.0f - 1e-4f);
    EXPECT_LE(probe.x(), 13.0f + 1e-4f);
}

TEST(CurveTracker, UnknownNamesAreLoggedAndTheRestStart) {
    auto log = engine::CaptureLogSink::attach();
    Probe probe;
    CurveTracker curves;
    curves.start(&probe, 1.0f, 1.0f, CurveTracker::TYPE::COS, {"X", "z", "alpha"});
    EXPECT_TRUE(log->contains("[SinTracker](start) Can't find property 'X' on object 'tween_test::Probe'"));
    EXPECT_TRUE(log->contains("[SinTracker](start) Can't find property 'alpha' on object 'tween_test::Probe'"));
    EXPECT_EQ(log->count("Can't find property"), 2u);
    curves.update(0.0f);
    EXPECT_FLOAT_EQ(probe.z(), 1.0f);
    EXPECT_EQ(probe.x(), 0.0f);
}

TEST(CurveTracker, StopRemovesOnlyThatTargetsCurves) {
    Probe a, b;
    CurveTracker curves;
    curves.start(&a, 1.0f, 1.0f, CurveTracker::TYPE::COS, {"x", "y"});
    curves.start(&b, 1.0f, 1.0f, CurveTracker::TYPE::COS, {"x"});
    curves.update(0.0f);
    curves.stop(&a);
    curves.update(1.0f);
    EXPECT_FLOAT_EQ(a.x(), 1.0f);  // keeps what was last written
    EXPECT_FLOAT_EQ(a.y(), 1.0f);
    EXPECT_NEAR(b.x(), std::cos(1.0f), 1e-6f);
    curves.stop(&a);  // nothing left: no effect
}
