// The gpsd backend against a real gpsd, fed by gpsfake on a loopback port.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>
#include <thread>

#include "GpsfakeSession.h"
#include "NmeaLog.h"
#include "engine/core/Log.h"
#include "services/location/GeoDistance.h"
#include "services/location/linux/GpsdLocation.h"
#include "support/WaitFor.h"
#include "support/TempDir.h"

using namespace services;
using namespace std::chrono_literals;

namespace {

constexpr double START_LAT = 52.0, START_LON = 4.0, STEP_M = 5.5;
constexpr int FIXES = 40;

std::string loggedText(const engine::CaptureLogSink& log) {
    std::string text;
    for (const auto& line : log.lines()) text += line.text + "\n";
    return text;
}

}  // namespace

TEST(GpsdLocation, RealDaemonDeliversTheLoggedWalkOnTheMainThreadSpacedByTheUpdateDistance) {
    testing_support::TempDir dir;
    dir.write("walk.nmea", testing_support::nmeaWalkNorth(START_LAT, START_LON, FIXES, STEP_M));
    testing_support::GpsfakeSession daemon(dir.file("walk.nmea"), 0.02);
    ASSERT_TRUE(daemon.started()) << "gpsfake (Debian gpsd-clients) must be installed";
    ASSERT_TRUE(daemon.waitUntilListening()) << "no gpsd greeting on port " << daemon.port();

    auto log = engine::CaptureLogSink::attach();
    GpsdLocation gps("127.0.0.1", std::to_string(daemon.port()));
    gps.start(5, 15);
    EXPECT_EQ(gps.status(), LocationStatus::Initializing);

    std::vector<LocationFix> published;
    auto collect = [&] {
        LocationFix fix = gps.lastFix();
        if (gps.status() == LocationStatus::Running && (published.empty() || published.back().latitude != fix.latitude))
            published.push_back(fix);
    };
    // The log plays over and over: the client may come in anywhere in it, and is done once a fix
    // near the walk's end has come through.
    const double lastLat = START_LAT + (FIXES - 1) * STEP_M / 111195.08;
    ASSERT_TRUE(testing_support::runFramesUntil(
        [&] {
            collect();
            return !published.empty() && distanceMetres(published.back().latitude, START_LON, lastLat, START_LON) < 15;
        },
        60))
        << "fixes seen: " << published.size() << ", status " << static_cast<int>(gps.status()) << ", log:\n"
        << loggedText(*log);

    ASSERT_GE(published.size(), 2u);
    for (size_t i = 0; i < published.size(); ++i) {
        SCOPED_TRACE(i);
        const LocationFix& f = published[i];
        EXPECT_NEAR(f.longitude, START_LON, 1e-7);
        const double steps = (f.latitude - START_LAT) * 111195.08 / STEP_M;
        EXPECT_NEAR(steps, std::round(steps), 0.02) << "a position from the log";
        // Until gpsd has learnt which sentence ends an epoch it may report the first one from RMC
        // alone, without altitude.
        if (i > 0 || f.altitude != 0) {
            EXPECT_DOUBLE_EQ(f.altitude, 10.0);
        }
        EXPECT_GT(f.horizontalAccuracy, 0.0f);
        EXPECT_GT(f.timestamp, 1.7e9) << "the log's own date and time (2024-01-01)";
        if (i > 0) {
            EXPECT_GE(distanceMetres(published[i - 1].latitude, START_LON, f.latitude, START_LON), 15.0)
                << "the fix moves on only after the update distance";
        }
    }

    // When gpsd goes away the service fails and says so; the last fix stays readable.
    daemon.stop();
    EXPECT_TRUE(testing_support::runFramesUntil([&] { return gps.status() == LocationStatus::Failed; }, 20));
    EXPECT_TRUE(log->contains("Lost gpsd at 127.0.0.1:" + std::to_string(daemon.port())));
    const double steps = (gps.lastFix().latitude - START_LAT) * 111195.08 / STEP_M;
    EXPECT_NEAR(steps, std::round(steps), 0.02) << "the last fix stays readable";
}

TEST(GpsdLocation, NoDaemonOnThePortFailsWithTheAddressInTheLog) {
    auto log = engine::CaptureLogSink::attach();
    const int port = testing_support::freeLoopbackPort();
    GpsdLocation gps("127.0.0.1", std::to_string(port));
    gps.start(5, 15);
    ASSERT_TRUE(testing_support::runFramesUntil([&] { return gps.status() == LocationStatus::Failed; }, 10));
    EXPECT_TRUE(log->contains("Cannot reach gpsd at 127.0.0.1:" + std::to_string(port)));

    gps.stop();
    EXPECT_EQ(gps.status(), LocationStatus::Stopped);
    gps.start(5, 15);
    EXPECT_EQ(gps.status(), LocationStatus::Initializing) << "a new start tries again";
}
