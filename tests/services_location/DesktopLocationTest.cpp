// The window's default position: GeoClue2 against a stand-in service on a private bus, the last
// fix kept in the data folder, and the order auto takes its sources in.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "GeoClueStandIn.h"
#include "GpsfakeSession.h"
#include "NmeaLog.h"
#include "engine/core/Log.h"
#include "services/location/linux/AutoLocation.h"
#include "services/location/linux/GeoClueLocation.h"
#include "services/location/linux/GpsdLocation.h"
#include "services/location/linux/StoredFix.h"
#include "support/PrivateBus.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

using namespace services;
using namespace std::chrono_literals;
using testing_support::GeoClueStandIn;
using testing_support::PrivateBus;

namespace {

// A gpsd address where no daemon answers.
AutoLocation::Source noGpsd() {
    // Chosen once and captured by value, since the factory may run after this function has
    // returned.
    const std::string port = std::to_string(testing_support::freeLoopbackPort());
    return {"gpsd", [port] { return std::make_shared<GpsdLocation>("127.0.0.1", port); }};
}

AutoLocation::Source geoClueAt(const std::string& address) {
    return {"GeoClue2", [address] { return std::make_shared<GeoClueLocation>(address); }};
}

}  // namespace

TEST(GeoClueLocation, TakesTheFixesOfTheServiceAndTellsItWhatItWants) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon (Debian dbus) must be installed";
    GeoClueStandIn geoclue(bus.address());
    ASSERT_TRUE(geoclue.ready());
    // Set before the client starts, so the service already has a position to give.
    geoclue.moveTo(48.8566, 2.3522, 25, 1'700'000'000);

    GeoClueLocation location(bus.address());
    location.start(10, 15);
    EXPECT_EQ(location.status(), LocationStatus::Initializing);
    // Status and fix change only as frames are run, so the test has to drive them while it waits,
    // here for up to 20 seconds.
    ASSERT_TRUE(testing_support::runFramesUntil([&] { return location.status() == LocationStatus::Running; }, 20));
    LocationFix fix = location.lastFix();
    EXPECT_DOUBLE_EQ(fix.latitude, 48.8566);
    EXPECT_DOUBLE_EQ(fix.longitude, 2.3522);
    EXPECT_FLOAT_EQ(fix.horizontalAccuracy, 25);
    EXPECT_DOUBLE_EQ(fix.timestamp, 1'700'000'000);
    EXPECT_EQ(fix.altitude, 0) << "GeoClue2's unknown altitude is none";
    EXPECT_EQ(geoclue.desktopId(), GeoClueLocation::DESKTOP_ID);
    EXPECT_EQ(geoclue.distanceThreshold(), 15u);
    EXPECT_EQ(geoclue.accuracyLevel(), 8u) << "exact, for 10 m";
    EXPECT_TRUE(geoclue.started());

    // Far more than the 15 m update distance, so the new fix is due to be published.
    geoclue.moveTo(48.8666, 2.3522, 12, 1'700'000'060);  // ~1.1 km north
    ASSERT_TRUE(testing_support::runFramesUntil([&] { return location.lastFix().latitude == 48.8666; }, 20));
    EXPECT_FLOAT_EQ(location.lastFix().horizontalAccuracy, 12);

    location.stop();
    EXPECT_EQ(location.status(), LocationStatus::Stopped);
    EXPECT_TRUE(testing_support::runFramesUntil([&] { return !geoclue.started(); }, 20)) << "the client is stopped too";
}

TEST(GeoClueLocation, ABusWithoutTheServiceIsAFailureWithItsReason) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    // Attached before the start so that a message logged early is not missed.
    auto log = engine::CaptureLogSink::attach();
    GeoClueLocation location(bus.address());
    location.start(10, 15);
    ASSERT_TRUE(testing_support::runFramesUntil([&] { return location.status() == LocationStatus::Failed; }, 20));
    EXPECT_TRUE(log->contains("GeoClue2 is not available"));
    EXPECT_EQ(location.lastFix().latitude, 0);
}

// Two runs share only the bus and the kept file. The first gets its fix from GeoClue2 and writes
// the file; the second finds neither source and has to fall back on it.
TEST(AutoLocation, WithoutGpsdTakesGeoClueAndKeepsItsFixForTheNextStart) {
    testing_support::TempDir data;
    const std::string kept = data.file(StoredFix::FILE_NAME);
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    {
        GeoClueStandIn geoclue(bus.address());
        ASSERT_TRUE(geoclue.ready());
        geoclue.moveTo(-33.8688, 151.2093, 40, 1'700'000'000);
        // The list gives the order of trying: gpsd comes first and fails, then GeoClue2 is taken.
        AutoLocation location({noGpsd(), geoClueAt(bus.address())}, kept);
        location.start(10, 15);
        ASSERT_TRUE(testing_support::runFramesUntil([&] { return location.status() == LocationStatus::Running; }, 20));
        EXPECT_EQ(location.sourceInUse(), "GeoClue2");
        EXPECT_DOUBLE_EQ(location.lastFix().latitude, -33.8688);
        EXPECT_FALSE(location.noSource());
        ASSERT_TRUE(std::filesystem::exists(kept)) << "the first fix is kept at once";
    }

    // The next start has neither: the kept fix, said to be old.
    auto log = engine::CaptureLogSink::attach();
    AutoLocation later({noGpsd(), geoClueAt(bus.address())}, kept);
    later.start(10, 15);
    // Waits for any outcome, not just Running, so a failure shows in the next check at once
    // instead of after the full 20 seconds.
    ASSERT_TRUE(testing_support::runFramesUntil([&] { return later.status() != LocationStatus::Initializing; }, 20));
    EXPECT_EQ(later.status(), LocationStatus::Running);
    EXPECT_EQ(later.sourceInUse(), "the last fix");
    const LocationFix fix = later.lastFix();
    EXPECT_DOUBLE_EQ(fix.latitude, -33.8688);
    EXPECT_DOUBLE_EQ(fix.longitude, 151.2093);
    EXPECT_FLOAT_EQ(fix.horizontalAccuracy, 40);
    // The stored time has to survive the restart; stamping the fix anew on reading would make an
    // old position look fresh.
    EXPECT_DOUBLE_EQ(fix.timestamp, 1'700'000'000) << "with the time it was received";
    EXPECT_TRUE(log->contains("which is old"));
    EXPECT_TRUE(log->contains("Cannot reach gpsd")) << "the reasons stay in the log";
    EXPECT_TRUE(log->contains("GeoClue2 is not available"));
}

// Both sources could deliver here, so only the order of the list decides which one is used.
TEST(AutoLocation, TakesGpsdFirstWhenADaemonAnswers) {
    testing_support::TempDir dir;
    // 40 fixes 5.5 m apart cover 39 * 5.5 = 214.5 m, about 0.002 degrees of latitude, so every
    // point of the walk lies within the 0.01 allowed below.
    dir.write("walk.nmea", testing_support::nmeaWalkNorth(52.0, 4.0, 40, 5.5));
    testing_support::GpsfakeSession daemon(dir.file("walk.nmea"), 0.05);
    ASSERT_TRUE(daemon.started()) << "gpsfake (Debian gpsd-clients) must be installed";
    // Waits until gpsd lists its device; a client that connects sooner might never be fed.
    ASSERT_TRUE(daemon.waitUntilListening());
    PrivateBus bus;
    GeoClueStandIn geoclue(bus.address());
    ASSERT_TRUE(geoclue.ready());
    // A position in the other hemisphere, so the latitude alone tells which source a fix came
    // from.
    geoclue.moveTo(-33.8688, 151.2093, 40, 1'700'000'000);

    const std::string port = std::to_string(daemon.port());
    AutoLocation location(
        {{"gpsd", [port] { return std::make_shared<GpsdLocation>("127.0.0.1", port); }}, geoClueAt(bus.address())},
        dir.file(StoredFix::FILE_NAME));
    location.start(5, 0);
    ASSERT_TRUE(testing_support::runFramesUntil([&] { return location.status() == LocationStatus::Running; }, 20));
    EXPECT_EQ(location.sourceInUse(), "gpsd");
    EXPECT_NEAR(location.lastFix().latitude, 52.0, 0.01);
    EXPECT_FALSE(geoclue.started()) << "GeoClue2 is not asked while gpsd answers";
}

// The same two absent sources as in the second run above, but with a fresh data folder, so there
// is no kept fix to fall back on.
TEST(AutoLocation, WithNoSourceAndNoKeptFixFailsAndSaysWhatToDo) {
    testing_support::TempDir data;
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    auto log = engine::CaptureLogSink::attach();
    AutoLocation location({noGpsd(), geoClueAt(bus.address())}, data.file(StoredFix::FILE_NAME));
    location.start(10, 15);
    ASSERT_TRUE(testing_support::runFramesUntil([&] { return location.status() != LocationStatus::Initializing; }, 20));
    EXPECT_EQ(location.status(), LocationStatus::Failed);
    EXPECT_TRUE(location.noSource());
    EXPECT_TRUE(log->contains("Start gpsd, or run with --location fixed:LAT,LON"));
}

// A file that is there but unusable must report a problem, while a missing file must not, as on a
// first start.
TEST(StoredFix, AFileThatHoldsNoFixGivesNone) {
    testing_support::TempDir data;
    struct Case {
        const char* text;
        bool problem;
    };
    // Among the cases are an array in place of an object, a latitude of 91 (beyond 90), a negative
    // accuracy, a missing time and a latitude given as a string.
    for (const Case& c : {Case{"", true}, Case{"{}", true}, Case{"[1,2]", true},
                          Case{R"({"latitude":91,"longitude":0,"accuracy":5,"time":1})", true},
                          Case{R"({"latitude":1,"longitude":2,"accuracy":-1,"time":1})", true},
                          Case{R"({"latitude":1,"longitude":2,"accuracy":5})", true},
                          Case{R"({"latitude":"1","longitude":2,"accuracy":5,"time":1})", true}}) {
        SCOPED_TRACE(c.text);
        data.write("fix.json", c.text);
        // New for each case, so a message left by one cannot pass for the next.
        std::string problem;
        EXPECT_FALSE(StoredFix::read(data.file("fix.json"), problem));
        EXPECT_EQ(!problem.empty(), c.problem);
    }
    std::string problem;
    EXPECT_FALSE(StoredFix::read(data.file("missing.json"), problem));
    EXPECT_TRUE(problem.empty()) << "no file is no problem";
}
