// The location a scenario moves: fixes only when the script gives them, the user's switch, and
// the update distance a phone applies.
#include <gtest/gtest.h>

#include "services/location/linux/ScriptedLocation.h"

namespace {

using services::LocationStatus;
using services::ScriptedLocation;

TEST(ScriptedLocation, WaitsForTheScriptsFirstFix) {
    ScriptedLocation location;
    EXPECT_EQ(location.status(), LocationStatus::Stopped);
    location.start(10, 0);
    EXPECT_EQ(location.status(), LocationStatus::Initializing);
    EXPECT_EQ(location.lastFix().latitude, 0);
    location.feed(48.5, 2.25, 4);
    EXPECT_EQ(location.status(), LocationStatus::Running);
    EXPECT_DOUBLE_EQ(location.lastFix().latitude, 48.5);
    EXPECT_DOUBLE_EQ(location.lastFix().longitude, 2.25);
    EXPECT_FLOAT_EQ(location.lastFix().horizontalAccuracy, 4);
    EXPECT_GT(location.lastFix().timestamp, 0);
}

TEST(ScriptedLocation, AFixGivenBeforeTheStartIsThereAtOnce) {
    ScriptedLocation location;
    location.feed(10, 20, 5);
    EXPECT_EQ(location.lastFix().latitude, 0);  // nobody is listening yet
    location.start(10, 0);
    EXPECT_EQ(location.status(), LocationStatus::Running);
    EXPECT_DOUBLE_EQ(location.lastFix().latitude, 10);
}

TEST(ScriptedLocation, MovesOnOnlyPastTheUpdateDistance) {
    ScriptedLocation location;
    location.start(10, 10);
    location.feed(48.0, 2.0, 5);
    location.feed(48.00005, 2.0, 5);  // about 5.6 m north: not far enough
    EXPECT_DOUBLE_EQ(location.lastFix().latitude, 48.0);
    location.feed(48.0002, 2.0, 5);  // about 22 m
    EXPECT_DOUBLE_EQ(location.lastFix().latitude, 48.0002);
}

TEST(ScriptedLocation, SwitchedOffItNeverStarts) {
    ScriptedLocation location;
    location.enabledByUser(false);
    EXPECT_FALSE(location.isEnabledByUser());
    location.start(10, 0);
    location.feed(1, 2, 5);
    EXPECT_EQ(location.status(), LocationStatus::Stopped);
    EXPECT_EQ(location.lastFix().latitude, 0);
    // Switched on again and started, the position it had found is handed out.
    location.enabledByUser(true);
    location.start(10, 0);
    EXPECT_EQ(location.status(), LocationStatus::Running);
    EXPECT_DOUBLE_EQ(location.lastFix().latitude, 1);
}

TEST(ScriptedLocation, SwitchingOffStopsARunningService) {
    ScriptedLocation location;
    location.start(10, 0);
    location.feed(1, 2, 5);
    location.enabledByUser(false);
    EXPECT_EQ(location.status(), LocationStatus::Stopped);
}

}  // namespace
