// Recordings on the built program, headless, each run with a temporary folder of its own: a video
// stopped just before the app quits still reaches the album, a stepped run's video lasts the app
// time it recorded, recordings a crashed run left behind are finished into the album or removed,
// and a gallery that refuses a video keeps it in the data folder until the next start saves it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host_window/Xvfb.h"
#include "services_media/Probe.h"
#include "support/HostRun.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> filesIn(const fs::path& folder, const std::string& prefix, const std::string& extension) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == extension && entry.path().filename().string().starts_with(prefix))
            found.push_back(entry.path());
    return found;
}

// The first run up to the camera mode's video controls, its tutorial tapped away.
const std::string TO_THE_VIDEO_CONTROLS = R"(
    {"fix": {"lat": 51.5007, "lon": -0.1246, "accuracy": 4}},
    {"until": {"active": "TrayEULA"}, "timeout": 30},
    {"tap": "@acceptAgreement"},
    {"until": {"screen": "Screens/ScreenGameplay"}, "timeout": 10},
    {"wait": 1.5}, {"tap": [270, 600]}, {"wait": 0.5},
    {"tap": "@onViewTab"},
    {"wait": 1.5}, {"tap": [270, 600]}, {"wait": 0.5})";

class RecordingRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!host_test::screenBuilt("ScreenGameplay")) GTEST_SKIP() << "the camera HUD's template is not in resources/Screens yet";
        fs::create_directories(temporary());
    }

    fs::path temporary() const { return dir.file("tmp"); }
    fs::path album() const { return fs::path(dir.file("gallery")) / "Ormaline"; }
    fs::path kept() const { return fs::path(dir.file("data")) / "unsaved-recordings"; }
    std::vector<fs::path> videos() const { return filesIn(album(), "OrmalineVideo_", ".mp4"); }
    std::vector<fs::path> temporaryRecordings() const { return filesIn(temporary(), "ormaline-recording-", ".mp4"); }

    // Plays the steps on the data folder, gallery and temporary folder of this test.
    host_test::Outcome play(const std::string& steps, const std::string& name = "s.json") {
        dir.write(name, "{\"steps\": [" + steps + "]}");
        const std::map<std::string, std::string> env = {
            {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"TMPDIR", temporary().string()}};
        return host_test::run({"--headless", "--camera", "test", "--scenario", dir.file(name), "--data-dir",
                               dir.file("data"), "--gallery-dir", dir.file("gallery"), "--out", dir.file("out"),
                               "--screen", "540x960", "--free-mb", "4000"},
                              env, dir.file("output.txt"), std::chrono::seconds(120));
    }

    testing_support::TempDir dir;
};

TEST_F(RecordingRun, AVideoStoppedJustBeforeTheAppQuitsIsInTheAlbum) {
    const auto r = play(TO_THE_VIDEO_CONTROLS + R"(,
        {"tap": "RecordButton"}, {"wait": 2}, {"tap": "RecordButton"},
        {"quit": true})");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto saved = videos();
    ASSERT_EQ(saved.size(), 1u) << r.output;
    const auto probed = testing_support::probe(saved[0].string());
    ASSERT_NE(testing_support::stream(probed, "video"), nullptr) << "not a playable video";
    EXPECT_TRUE(temporaryRecordings().empty()) << "the temporary file was handed over";
}

// Headless without --realtime every frame is 1/60 s of the app's time, however long it takes to
// draw: the video lasts the three seconds the session recorded (and the two frames of the tap that
// stops it), whether this machine draws faster or slower than that.
TEST_F(RecordingRun, AStepRunsVideoLastsTheAppTimeItRecorded) {
    const auto r = play(TO_THE_VIDEO_CONTROLS + R"(,
        {"tap": "RecordButton"}, {"wait": 3}, {"tap": "RecordButton"},
        {"until": {"file": "Ormaline/OrmalineVideo_*.mp4"}, "timeout": 30})");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto saved = videos();
    ASSERT_EQ(saved.size(), 1u);
    const auto probed = testing_support::probe(saved[0].string());
    const double duration = testing_support::number(probed["format"], "duration");
    const double recorded = 3.0 + 2.0 / 60;
    EXPECT_NEAR(duration, recorded, 2.0 / 30) << probed.dump();
    const auto* video = testing_support::stream(probed, "video");
    ASSERT_NE(video, nullptr);
    EXPECT_NEAR(testing_support::number(*video, "duration"), recorded, 2.0 / 30);
}

// What a crash leaves in the temporary folder: a whole recording whose hand-over never ran, one
// cut off before its index, and beside them the file of a recording another run is still making.
TEST_F(RecordingRun, RecordingsACrashedRunLeftAreFinishedIntoTheAlbumOrRemoved) {
    const fs::path whole = temporary() / "ormaline-recording-AAAAAA.mp4";
    const fs::path cut = temporary() / "ormaline-recording-BBBBBB.mp4";
    const fs::path live = temporary() / "ormaline-recording-CCCCCC.mp4";
    const std::string made = testing_support::runAndRead(
        "ffmpeg -v error -f lavfi -i testsrc=duration=1:size=64x48:rate=30 -c:v libx264 -pix_fmt yuv420p -y '" +
        whole.string() + "' 2>&1");
    ASSERT_TRUE(fs::exists(whole)) << made;
    const auto bytesOf = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string bytes = bytesOf(whole);
    {
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        std::ofstream(live, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    }
    // Left a minute ago; the live one is held as a recorder holds its file.
    for (const auto& file : {whole, cut, live})
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    const int holder = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    const auto r = play(R"(
        {"fix": {"lat": 51.5007, "lon": -0.1246, "accuracy": 4}},
        {"until": {"active": "TrayEULA"}, "timeout": 30},
        {"tap": "@acceptAgreement"},
        {"until": {"screen": "Screens/ScreenGameplay"}, "timeout": 10},
        {"until": {"file": "Ormaline/OrmalineVideo_*.mp4"}, "timeout": 5},
        {"wait": 0.5})");
    ::close(holder);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto saved = videos();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(bytesOf(saved[0]), bytes);
    EXPECT_FALSE(fs::exists(whole)) << "in the album now";
    EXPECT_FALSE(fs::exists(cut)) << "a recording without its index cannot be played";
    EXPECT_TRUE(fs::exists(live)) << "another run is still writing it";
    EXPECT_FALSE(fs::exists(kept()) && !fs::is_empty(kept()));
}

// A gallery that cannot take files (its album is a file here; running as the superuser, a
// read-only folder would still be written): the video is not lost but waits in the data folder, a
// notice says so, a screenshot's refusal is told as well, and the next start saves the video.
TEST_F(RecordingRun, AVideoTheGalleryRefusesIsKeptAndSavedAtTheNextStart) {
    fs::create_directories(dir.file("gallery"));
    std::ofstream(album()) << "not a folder";
    const auto refused = play(TO_THE_VIDEO_CONTROLS + R"(,
        {"tap": "RecordButton"}, {"wait": 1}, {"tap": "RecordButton"},
        {"until": {"active": "NotificationBackground"}, "timeout": 30},
        {"expect": {"file": "unsaved-recordings/*.mp4"}},
        {"expect": {"log": "The recording was not saved to the gallery"}},
        {"drag": {"from": [480, 200], "to": [60, 200], "seconds": 0.3}},
        {"wait": 1},
        {"expect": {"inactive": "NotificationBackground"}},
        {"tap": "PictureButton"},
        {"until": {"active": "NotificationBackground"}, "timeout": 5},
        {"expect": {"log": "Permission result: Denied"}})",
                              "refused.json");
    ASSERT_EQ(refused.exitCode, 0) << refused.output;
    ASSERT_EQ(filesIn(kept(), "ormaline-recording-", ".mp4").size(), 1u);
    EXPECT_TRUE(temporaryRecordings().empty());

    fs::remove(album());
    const auto next = play(R"(
        {"until": {"screen": "Screens/ScreenGameplay"}, "timeout": 30},
        {"until": {"file": "Ormaline/OrmalineVideo_*.mp4"}, "timeout": 5})",
                           "next.json");
    ASSERT_EQ(next.exitCode, 0) << next.output;
    const auto saved = videos();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_NE(testing_support::stream(testing_support::probe(saved[0].string()), "video"), nullptr);
    EXPECT_TRUE(filesIn(kept(), "", ".mp4").empty()) << "deleted once it is in the album";
}

// Closing the window right after the stop (SDL turns SIGTERM into the close button's quit event;
// the scenario's player hands the signal on to the run it plays): the run does not end before the
// video is in the album.
TEST(RecordingWindow, AVideoStoppedJustBeforeTheWindowClosesIsInTheAlbum) {
    if (!host_test::screenBuilt("ScreenGameplay")) GTEST_SKIP() << "the camera HUD's template is not in resources/Screens yet";
    host_test::Xvfb server;
    if (server.display().empty()) GTEST_SKIP() << "no X server: " << server.why();
    testing_support::TempDir dir;
    fs::create_directories(dir.file("tmp"));
    dir.write("s.json", "{\"steps\": [" + TO_THE_VIDEO_CONTROLS + R"(,
        {"tap": "RecordButton"}, {"wait": 2}, {"tap": "RecordButton"},
        {"screenshot": "stopped.png"},
        {"wait": 120}]})");
    const std::map<std::string, std::string> env = {{"DISPLAY", server.display()},
                                                    {"WAYLAND_DISPLAY", ""},
                                                    {"SDL_VIDEODRIVER", "x11"},
                                                    {"ASAN_OPTIONS", "detect_leaks=0"},
                                                    {"TMPDIR", dir.file("tmp")}};
    host_test::Process app({"--camera", "test", "--scenario", dir.file("s.json"), "--data-dir", dir.file("data"),
                            "--gallery-dir", dir.file("gallery"), "--out", dir.file("out"), "--free-mb", "4000"},
                           env, dir.file("output.txt"));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!fs::exists(dir.file("out/stopped.png")) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(dir.file("out/stopped.png"))) << app.output();
    app.signal(SIGTERM);
    // The run the scenario plays ends once its quit is done, and says that steps were left.
    EXPECT_TRUE(app.waitForOutput("the run ended before this step was done", std::chrono::seconds(60))) << app.output();
    app.wait(std::chrono::seconds(30));
    EXPECT_EQ(filesIn(fs::path(dir.file("gallery")) / "Ormaline", "OrmalineVideo_", ".mp4").size(), 1u) << app.output();
    const auto left = filesIn(dir.file("tmp"), "ormaline-recording-", ".mp4");
    EXPECT_TRUE(left.empty()) << left.front() << " (" << fs::file_size(left.front()) << " bytes) is left\n"
                              << app.output();
}

}  // namespace
