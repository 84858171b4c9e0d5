// A scenario played in the window host (under a private X server): the same steps drive the app
// while it is shown, and the verdict is the same.
#include <gtest/gtest.h>

#include "engine/render/ImageCodec.h"
#include "host_window/Xvfb.h"
#include "support/HostRun.h"
#include "support/TempDir.h"

namespace {

class WindowScenario : public ::testing::Test {
protected:
    // The server member is built before SetUp runs, so its display is known here. An empty one
    // means that it did not start, and skipping in SetUp keeps the test body from running.
    void SetUp() override {
        if (server.display().empty()) GTEST_SKIP() << "no X server: " << server.why();
    }

    // Plays the steps (a scenario's JSON) in a window, with the flags given besides.
    host_test::Outcome play(const std::string& scenario, std::vector<std::string> flags = {}) {
        dir.write("s.json", scenario);
        // The empty WAYLAND_DISPLAY and the x11 driver keep SDL on the private server even on a
        // Wayland desktop. Leak detection is off because a leak report at exit would change the
        // exit code the cases check.
        const std::map<std::string, std::string> env = {{"DISPLAY", server.display()},
                                                        {"WAYLAND_DISPLAY", ""},
                                                        {"SDL_VIDEODRIVER", "x11"},
                                                        {"ASAN_OPTIONS", "detect_leaks=0"}};
        // No --headless and no size are given here, so the run opens a window, at the program's
        // own size unless the case passes --screen.
        flags.insert(flags.end(), {"--scenario", dir.file("s.json"), "--data-dir", dir.file("data"), "--out",
                                   dir.file("out"), "--gallery-dir", dir.file("gallery")});
        return host_test::run(host_test::withTestCamera(flags), env, dir.file("output.txt"));
    }

    host_test::Xvfb server;
    testing_support::TempDir dir;
};

TEST_F(WindowScenario, TheAgreementIsAcceptedInTheWindowToo) {
    const auto r = play(R"({"steps": [
        {"fix": {"lat": 51.5, "lon": -0.12}},
        {"until": {"active": "TrayEULA"}, "timeout": 30},
        {"tap": "@acceptAgreement"},
        {"until": {"log": "FLOW INTRO_CLOSE"}, "timeout": 10},
        {"screenshot": "after.png"},
        {"expect": {"inactive": "TrayEULA"}}]})");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // No --screen was passed, so this is the size the window host takes by itself.
    EXPECT_NE(r.output.find("Window host: 540 x 960"), std::string::npos) << r.output;
    auto shot = engine::loadImageFile(dir.file("out/after.png"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 540);
}

TEST_F(WindowScenario, TheWindowTurnsWithTheScreenWhenTheAgreementLocksItToPortrait) {
    // Starts wide at 960x540. The agreement's lock to portrait swaps the sides, and the until step
    // waits for that turn; the further 0.5 s gives the window time to follow before the picture is
    // taken.
    const auto r = play(R"({"steps": [
        {"fix": {"lat": 51.5, "lon": -0.12}},
        {"until": {"active": "TrayEULA"}, "timeout": 30},
        {"until": {"log": "Screen turned to its lock or the device: 540 x 960"}, "timeout": 5},
        {"wait": 0.5},
        {"screenshot": "agreement.png"}]})",
                        {"--screen", "960x540"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Window host: 960 x 540"), std::string::npos) << r.output;
    // The window has to follow the app's screen, which is logged apart from the screen's own turn
    // awaited in the scenario.
    EXPECT_NE(r.output.find("Window turned with the screen: 540 x 960"), std::string::npos) << r.output;
    auto shot = engine::loadImageFile(dir.file("out/agreement.png"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 540);
    EXPECT_EQ(shot->height(), 960);
}

}  // namespace
