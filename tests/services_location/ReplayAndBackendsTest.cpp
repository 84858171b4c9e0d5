// Replayed tracks on the app's clock, fixed and switched-off locations, and the backend chosen by
// the "location" setting.
#include <gtest/gtest.h>

#include "NmeaLog.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "services/Services.h"
#include "services/location/GeoDistance.h"
#include "services/location/fake/FakeLocationService.h"
#include "services/location/linux/LocationBackend.h"
#include "services/location/linux/TrackReplayLocation.h"
#include "support/Frames.h"
#include "support/TempDir.h"

using namespace services;
using testing_support::runFrames;

namespace {

// Points one second apart, 6 m north of each other.
RecordedTrack walk(int count) {
    // Dividing metres by 111195.08 turns them into degrees of latitude, so point 3 lies 18 /
    // 111195.08 of a degree north of 10.0. Longitude stays the same, which makes the distance
    // between two points simply 6 m times the difference of their indexes.
    RecordedTrack track;
    for (int i = 0; i < count; ++i) {
        TrackPoint p;
        p.offsetSeconds = i;
        p.fix.latitude = 10.0 + i * 6.0 / 111195.08;
        p.fix.longitude = 20.0;
        p.fix.horizontalAccuracy = 4.5f;
        track.push_back(p);
    }
    return track;
}

// The inverse of walk(): degrees north of 10.0 back to metres, then to the index of the point, so
// 18 m gives 3. It rounds because a result such as 2.9999999 would otherwise be cut to 2. It only
// makes sense for fixes that came from walk().
int stepOf(const LocationFix& fix) { return static_cast<int>(std::lround((fix.latitude - 10.0) * 111195.08 / 6.0)); }

}  // namespace

TEST(TrackReplay, FollowsTheScaledClockAndHoldsWhilePaused) {
    TrackReplayLocation replay(walk(10), "");
    EXPECT_EQ(replay.status(), LocationStatus::Stopped);
    replay.start(5, 0);
    EXPECT_EQ(replay.status(), LocationStatus::Running);
    // The first point is there as soon as start() returns, before any frame has run.
    EXPECT_EQ(stepOf(replay.lastFix()), 0);
    EXPECT_GT(replay.lastFix().timestamp, 1.6e9) << "stamped with the time it was handed out";

    runFrames(60, 1.0f / 60);  // ~1 s
    EXPECT_EQ(stepOf(replay.lastFix()), 1);
    // The time scale is shared by the whole program, so it is set back to 1 below; left at 0 it
    // would freeze the replays of later tests too. At full speed these 300 frames would be 5 s and
    // carry the replay well past point 1.
    engine::Time::timeScale(0);
    runFrames(300, 1.0f / 60);
    EXPECT_EQ(stepOf(replay.lastFix()), 1) << "a paused app holds the replay";
    engine::Time::timeScale(1);
    // One frame more than a second: 121 unpaused frames make about 2.02 s, just past the time of
    // point 2.
    runFrames(61, 1.0f / 60);
    EXPECT_EQ(stepOf(replay.lastFix()), 2);

    replay.stop();
    // Ten seconds while stopped would reach the end of the track if they counted.
    runFrames(600, 1.0f / 60);
    replay.start(5, 0);
    EXPECT_EQ(stepOf(replay.lastFix()), 2) << "a stopped replay resumes where it was";
    runFrames(60 * 20, 1.0f / 60);
    EXPECT_EQ(stepOf(replay.lastFix()), 9) << "the last point stays";
    EXPECT_FLOAT_EQ(replay.lastFix().horizontalAccuracy, 4.5f);
}

TEST(TrackReplay, HonoursTheUpdateDistance) {
    TrackReplayLocation replay(walk(12), "");
    // The distance is measured from the last fix handed out, not from the previous point: 6 m and
    // 12 m are held back, 18 m passes, and the count starts again from there. Measured point to
    // point, nothing after the first would ever pass.
    replay.start(5, 15);  // every third point is 18 m on
    std::vector<int> seen;
    // Frames run one at a time so that no fix in between goes unseen; only changes are recorded.
    // After 9 the next to pass would be point 12, but the track ends at 11.
    for (int frame = 0; frame < 60 * 12; ++frame) {
        runFrames(1, 1.0f / 60);
        int step = stepOf(replay.lastFix());
        if (seen.empty() || seen.back() != step) seen.push_back(step);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 3, 6, 9}));
}

TEST(TrackReplay, AnUnreadableTrackFailsWithTheReasonLogged) {
    auto log = engine::CaptureLogSink::attach();
    auto replay = makeLocationBackend("nmea:/nonexistent/track.nmea");
    // A bad track is not the same as location switched off: the user setting still reads as
    // enabled, and the failure shows in the status after start().
    EXPECT_TRUE(replay->isEnabledByUser());
    replay->start(5, 15);
    EXPECT_EQ(replay->status(), LocationStatus::Failed);
    EXPECT_TRUE(log->contains("/nonexistent/track.nmea"));
}

TEST(LocationBackend, SettingValuesChooseTheBackend) {
    // One setting and what start() must make of it. An accuracy of 5 applies when no third number
    // is given. Latitude 91 is out of range, a lone number lacks its longitude, a negative
    // accuracy is refused, and an unknown name fails instead of falling back to another backend.
    // Only "off" counts as disabled, and it stays Stopped.
    struct Case {
        const char* setting;
        bool enabled;
        LocationStatus afterStart;
        double lat, lon;
        float accuracy;
    } cases[] = {
        {"fixed:43.5,-77.25", true, LocationStatus::Running, 43.5, -77.25, 5.0f},
        {"fixed:-33.875,151.2,12", true, LocationStatus::Running, -33.875, 151.2, 12.0f},
        {"fixed:91,0", true, LocationStatus::Failed, 0, 0, 0},
        {"fixed:1", true, LocationStatus::Failed, 0, 0, 0},
        {"fixed:1,2,-3", true, LocationStatus::Failed, 0, 0, 0},
        {"off", false, LocationStatus::Stopped, 0, 0, 0},
        {"gallileo", true, LocationStatus::Failed, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        auto log = engine::CaptureLogSink::attach();
        auto service = makeLocationBackend(c.setting);
        EXPECT_EQ(service->isEnabledByUser(), c.enabled);
        service->start(5, 15);
        EXPECT_EQ(service->status(), c.afterStart);
        // Exact comparison works because the expected values are the same decimal numbers as in
        // the setting. For rows that do not run, the last fix must still be all zeros.
        EXPECT_EQ(service->lastFix().latitude, c.lat);
        EXPECT_EQ(service->lastFix().longitude, c.lon);
        EXPECT_EQ(service->lastFix().horizontalAccuracy, c.accuracy);
        // Compares two booleans, so it checks both ways: a failure must log something, and success
        // or "off" must log nothing. That needs a fresh sink for each row.
        EXPECT_EQ(log->lines().empty(), c.afterStart != LocationStatus::Failed) << "failures say why";
        engine::Log::removeSink(log);
    }
}

TEST(LocationBackend, TheBoundBackendIsWhatTheAccessorAnswersUntilAnotherIsBound) {
    testing_support::TempDir dir;
    dir.write("walk.nmea", testing_support::nmeaWalkNorth(52.0, 4.0, 5, 20));
    Services::bind<LocationService>(makeLocationBackend("nmea:" + dir.file("walk.nmea")));
    LocationService& location = Services::location();
    EXPECT_EQ(&location, &Services::location()) << "bound once";
    location.start(5, 15);
    ASSERT_EQ(location.status(), LocationStatus::Running);
    EXPECT_NEAR(location.lastFix().latitude, 52.0, 1e-6);
    // The walk's fixes are 20 m apart, more than the update distance of 15, so each one passes.
    // Two steps on from the start give the 40 m expected below.
    runFrames(130);
    EXPECT_NEAR(distanceMetres(52.0, 4.0, location.lastFix().latitude, location.lastFix().longitude), 40.0, 0.1);

    auto fake = std::make_shared<FakeLocationService>();
    Services::bind<LocationService>(fake);
    EXPECT_EQ(&Services::location(), fake.get());
}

TEST(FakeLocation, ScriptsStartAndPassesFixesThroughTheUpdateDistance) {
    FakeLocationService fake;
    // Has to be set before start(), which takes its resulting status from it.
    fake.statusAfterStart = LocationStatus::Initializing;
    fake.start(5, 15);
    EXPECT_EQ(fake.status(), LocationStatus::Initializing);
    EXPECT_EQ(fake.startCount, 1);
    EXPECT_EQ(fake.updateDistance, 15);
    fake.setStatus(LocationStatus::Running);
    fake.moveTo(1.0, 1.0, 3);
    fake.moveTo(1.0 + 10 / 111195.08, 1.0, 4);  // 10 m: held back
    EXPECT_DOUBLE_EQ(fake.lastFix().latitude, 1.0);
    // 16 m from the fix at 1.0, the last one let through, so it passes. It is only 6 m from the
    // one held back, which shows that a held fix does not move the reference point.
    fake.moveTo(1.0 + 16 / 111195.08, 1.0, 4);
    EXPECT_FLOAT_EQ(fake.lastFix().horizontalAccuracy, 4);

    FakeLocationService off;
    off.enabledByUser = false;
    off.start(5, 15);
    EXPECT_EQ(off.status(), LocationStatus::Stopped);
}
