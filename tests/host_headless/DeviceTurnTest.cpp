// The screen turning as a phone's does: to the app's lock, or with no lock to the way the phone
// is held, once that has been wanted for a moment; and the R key's device turn, which the lock
// can hold back.
#include <gtest/gtest.h>

#include <glm/vec2.hpp>

#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "host/DeviceTurn.cpp"  // NOLINT: the host is a program, not a library

namespace {

using engine::DeviceOrientation;
using engine::ScreenOrientation;

constexpr float DT = 1.0f / 60.0f;

// Runs frames for that long; true when any of them turned the screen.
bool framesFor(float seconds) {
    bool turned = false;
    for (float t = 0; t < seconds; t += DT) turned = host::keepScreenToItsLock(DT) || turned;
    return turned;
}

glm::ivec2 screenSize() { return {engine::Screen::width(), engine::Screen::height()}; }

void hold(glm::ivec2 screen, DeviceOrientation device, ScreenOrientation lock) {
    engine::Screen::size(screen.x, screen.y);
    engine::Input::deviceOrientation(device);
    engine::Screen::orientation(lock);
}

TEST(ScreenTurn, TheScreenTakesTheShapeOfItsLockOrOfTheHeldPhoneAfterAMoment) {
    struct Case {
        const char* what;
        glm::ivec2 screen;
        DeviceOrientation device;
        ScreenOrientation lock;
        glm::ivec2 after;
    };
    const Case cases[] = {
        {"locked to portrait, held sideways", {1920, 1080}, DeviceOrientation::LandscapeLeft, ScreenOrientation::Portrait,
         {1080, 1920}},
        {"lock lifted, held sideways", {1080, 1920}, DeviceOrientation::LandscapeRight, ScreenOrientation::AutoRotation,
         {1920, 1080}},
        {"lock lifted, held upright", {1920, 1080}, DeviceOrientation::Portrait, ScreenOrientation::AutoRotation,
         {1080, 1920}},
        {"locked to landscape, held upright", {1080, 1920}, DeviceOrientation::Portrait,
         ScreenOrientation::LandscapeLeft, {1920, 1080}},
        {"no lock, lying flat", {1080, 1920}, DeviceOrientation::FaceUp, ScreenOrientation::AutoRotation, {1080, 1920}},
        {"already the lock's shape", {1920, 1080}, DeviceOrientation::Portrait, ScreenOrientation::LandscapeRight,
         {1920, 1080}},
        {"square", {800, 800}, DeviceOrientation::LandscapeLeft, ScreenOrientation::Portrait, {800, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hold(c.screen, c.device, c.lock);
        EXPECT_FALSE(framesFor(host::SCREEN_TURN_DELAY - 2 * DT));
        EXPECT_EQ(screenSize(), c.screen) << "not yet";
        EXPECT_EQ(framesFor(3 * DT), c.after != c.screen);
        EXPECT_EQ(screenSize(), c.after);
        EXPECT_FALSE(framesFor(1)) << "and it stays";
    }
    engine::Screen::orientation(ScreenOrientation::AutoRotation);
}

TEST(ScreenTurn, ALockThatStandsForAFewFramesOnlyTurnsNothing) {
    // Held sideways in the HUD; a screen locks to portrait for a few frames before the next one
    // lifts the lock again, twice.
    hold({1920, 1080}, DeviceOrientation::LandscapeLeft, ScreenOrientation::AutoRotation);
    for (int i = 0; i < 2; ++i) {
        engine::Screen::orientation(ScreenOrientation::Portrait);
        EXPECT_FALSE(framesFor(host::SCREEN_TURN_DELAY * 0.75f));
        engine::Screen::orientation(ScreenOrientation::AutoRotation);
        EXPECT_FALSE(framesFor(host::SCREEN_TURN_DELAY));
    }
    EXPECT_EQ(screenSize(), glm::ivec2(1920, 1080));
}

TEST(ScreenTurn, APhoneTurnedDuringALockTurnsTheScreenOnceTheLockIsLifted) {
    // A recording holds the screen in portrait; the phone is turned meanwhile.
    hold({1080, 1920}, DeviceOrientation::Portrait, ScreenOrientation::Portrait);
    EXPECT_FALSE(host::turnDevice());
    EXPECT_EQ(engine::Input::deviceOrientation(), DeviceOrientation::LandscapeLeft);
    EXPECT_FALSE(framesFor(1));
    EXPECT_EQ(screenSize(), glm::ivec2(1080, 1920));
    engine::Screen::orientation(ScreenOrientation::AutoRotation);
    EXPECT_TRUE(framesFor(host::SCREEN_TURN_DELAY + 2 * DT));
    EXPECT_EQ(screenSize(), glm::ivec2(1920, 1080));
    // Without a lock, the R key turns the screen at once.
    EXPECT_TRUE(host::turnDevice());
    EXPECT_EQ(screenSize(), glm::ivec2(1080, 1920));
}

}  // namespace
