// The window's wheel as a pinch round the pointer: every notch counts, the first one too.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "host/WheelPinch.cpp"  // NOLINT: the window host has no library of its own

namespace {

constexpr float DT = 1.0f / 60.0f;

float span() {
    const engine::Touch* a = engine::Input::touchByFinger(1);
    const engine::Touch* b = engine::Input::touchByFinger(2);
    return a && b ? glm::distance(a->position, b->position) : 0.0f;
}

glm::vec2 midpoint() {
    return (engine::Input::touchByFinger(1)->position + engine::Input::touchByFinger(2)->position) * 0.5f;
}

}  // namespace

TEST(WheelPinch, OneNotchIsAPinchAboutThePointerThatSpreadsOnTheNextFrame) {
    host::WheelPinch wheel;
    engine::Input::beginFrame(DT);
    wheel.notch({300, 500}, 1);
    wheel.frame(DT);
    ASSERT_EQ(engine::Input::touchCount(), 2);
    EXPECT_EQ(engine::Input::touchByFinger(1)->phase, engine::TouchPhase::Began);
    EXPECT_FLOAT_EQ(span(), host::WheelPinch::START_SPAN);
    EXPECT_EQ(midpoint(), glm::vec2(300, 500));

    engine::Input::beginFrame(DT);
    wheel.frame(DT);
    EXPECT_EQ(engine::Input::touchByFinger(1)->phase, engine::TouchPhase::Moved);
    EXPECT_FLOAT_EQ(span(), host::WheelPinch::START_SPAN * (1 + host::WheelPinch::SPREAD_PER_NOTCH));
    EXPECT_EQ(midpoint(), glm::vec2(300, 500));

    // Down a notch: the fingers close again, and lift once the wheel rests.
    engine::Input::beginFrame(DT);
    wheel.notch({300, 500}, -1);
    wheel.frame(DT);
    EXPECT_LT(span(), host::WheelPinch::START_SPAN * (1 + host::WheelPinch::SPREAD_PER_NOTCH));
    for (int i = 0; i < 60 && engine::Input::touchCount() > 0; ++i) {
        engine::Input::beginFrame(DT);
        wheel.frame(DT);
        if (engine::Input::touchByFinger(1)->phase == engine::TouchPhase::Ended) break;
    }
    EXPECT_EQ(engine::Input::touchByFinger(1)->phase, engine::TouchPhase::Ended);
}
