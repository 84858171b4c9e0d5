// What a track source may be: a regular file no larger than a track, read whole, or (for NMEA) a
// serial receiver read as it talks. Anything else is refused at once, without reading it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "NmeaLog.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "services/location/linux/LocationBackend.h"
#include "services/location/linux/NmeaDeviceLocation.h"
#include "services/location/linux/RecordedTrack.h"
#include "services/location/linux/TrackSource.h"
#include "support/TempDir.h"

using namespace services;
using namespace std::chrono_literals;

namespace {

// The places a track must not be read from, each made in dir.
struct Refused {
    const char* name;
    std::string (*make)(const testing_support::TempDir& dir);
    const char* reason;
};

std::string devZero(const testing_support::TempDir&) { return "/dev/zero"; }
std::string fifo(const testing_support::TempDir& dir) {
    const std::string path = dir.file("pipe");
    ::mkfifo(path.c_str(), 0600);
    return path;
}
std::string folder(const testing_support::TempDir& dir) {
    std::filesystem::create_directories(dir.file("folder"));
    return dir.file("folder");
}
// Sparse: a gigabyte long, nothing on disk.
std::string oversize(const testing_support::TempDir& dir) {
    const std::string path = dir.file("huge.gpx");
    dir.write("huge.gpx", "<gpx>");
    std::filesystem::resize_file(path, 1ull << 30);
    return path;
}

const Refused REFUSED[] = {
    {"DevZero", devZero, "a device that is no serial port"},
    {"Fifo", fifo, "which is not a regular file"},
    {"Folder", folder, "which is a folder"},
    {"Oversize", oversize, "which is larger than 64 MB"},
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class RefusedTrackSource : public ::testing::TestWithParam<Refused> {
protected:
    testing_support::TempDir dir;
};

bool waitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
        engine::MainThread::drain();
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

}  // namespace

TEST_P(RefusedTrackSource, IsRefusedWithoutReadingIt) {
    const std::string path = GetParam().make(dir);
    for (const char* kind : {"nmea", "gpx"}) {
        SCOPED_TRACE(kind);
        const TrackSourceCheck check = checkTrackSource(kind, path);
        const std::string expected = std::string(kind) == "gpx" && GetParam().make == devZero
                                         ? "which is not a regular file"
                                         : GetParam().reason;
        EXPECT_NE(check.problem.find(expected), std::string::npos) << check.problem;

        // The replay reads nothing of it either: it fails on start with the reason.
        auto log = engine::CaptureLogSink::attach();
        auto replay = makeLocationBackend(std::string(kind) + ":" + path);
        replay->start(5, 0);
        EXPECT_EQ(replay->status(), LocationStatus::Failed);
        EXPECT_EQ(log->count(path), 1u);
        engine::Log::removeSink(log);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, RefusedTrackSource, ::testing::ValuesIn(REFUSED),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrackSource, ARegularFileUpToTheLimitIsReadWhole) {
    testing_support::TempDir dir;
    dir.write("walk.nmea", testing_support::nmeaWalkNorth(52.0, 4.0, 5, 20));
    const TrackSourceCheck check = checkTrackSource("nmea", dir.file("walk.nmea"));
    EXPECT_TRUE(check.problem.empty()) << check.problem;
    EXPECT_EQ(check.kind, TrackSourceKind::RecordedFile);
    std::string error;
    EXPECT_EQ(readRecordedTrack("nmea", dir.file("walk.nmea"), error).size(), 5u) << error;
}

// A serial receiver, as a pseudo-terminal: lines as the receiver sends them, a line of noise far
// longer than any sentence skipped, and the receiver unplugged is a failure with the reason.
TEST(NmeaReceiver, FollowsWhatTheReceiverSaysLineByLine) {
    int controller = -1, device = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&controller, &device, name, nullptr, nullptr), 0);
    termios raw{};
    ::tcgetattr(device, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(device, TCSANOW, &raw);
    const std::string path = name;

    const TrackSourceCheck check = checkTrackSource("nmea", path);
    EXPECT_TRUE(check.problem.empty()) << check.problem;
    EXPECT_EQ(check.kind, TrackSourceKind::SerialDevice);
    EXPECT_NE(checkTrackSource("gpx", path).problem.find("not a regular file"), std::string::npos);

    auto log = engine::CaptureLogSink::attach();
    auto receiver = makeLocationBackend("nmea:" + path);
    ASSERT_TRUE(dynamic_cast<NmeaDeviceLocation*>(receiver.get()));
    receiver->start(5, 0);
    EXPECT_EQ(receiver->status(), LocationStatus::Initializing);

    auto say = [&](const std::string& text) {
        ASSERT_EQ(::write(controller, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    };
    say(std::string(20000, 'x'));  // noise with no line end in sight
    say("\r\n" + testing_support::nmeaFix(12 * 3600, 52.0, 4.0));
    ASSERT_TRUE(waitFor([&] { return receiver->status() == LocationStatus::Running; })) << "no fix";
    EXPECT_NEAR(receiver->lastFix().latitude, 52.0, 1e-6);
    EXPECT_NEAR(receiver->lastFix().longitude, 4.0, 1e-6);
    EXPECT_GT(receiver->lastFix().timestamp, 1.6e9) << "stamped when it came";

    say(testing_support::nmeaFix(12 * 3600 + 1, 52.001, 4.0));
    ASSERT_TRUE(waitFor([&] { return std::abs(receiver->lastFix().latitude - 52.001) < 1e-6; }));

    ::close(device);
    ::close(controller);  // unplugged
    ASSERT_TRUE(waitFor([&] { return receiver->status() == LocationStatus::Failed; }));
    EXPECT_TRUE(log->contains("Lost the NMEA receiver")) << "says why";
    receiver->stop();
    engine::Log::removeSink(log);
}
