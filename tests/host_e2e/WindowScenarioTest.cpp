// A scenario played in the window host (under a private X server): the same steps drive the app
// while it is shown, and the verdict is the same.
#include <gtest/gtest.h>

#include "engine/render/ImageCodec.h"
#include "host_window/Xvfb.h"
#include "support/HostRun.h"
#include "support/TempDir.h"

namespace {

TEST(WindowScenario, TheAgreementIsAcceptedInTheWindowToo) {
    host_test::Xvfb server;
    if (server.display().empty()) GTEST_SKIP() << "no X server: " << server.why();
    testing_support::TempDir dir;
    dir.write("s.json", R"({"steps": [
        {"fix": {"lat": 51.5, "lon": -0.12}},
        {"until": {"active": "TrayEULA"}, "timeout": 30},
        {"tap": "@acceptAgreement"},
        {"until": {"log": "FLOW INTRO_CLOSE"}, "timeout": 10},
        {"screenshot": "after.png"},
        {"expect": {"inactive": "TrayEULA"}}]})");
    std::map<std::string, std::string> env = {{"DISPLAY", server.display()},
                                              {"WAYLAND_DISPLAY", ""},
                                              {"SDL_VIDEODRIVER", "x11"},
                                              {"ASAN_OPTIONS", "detect_leaks=0"}};
    const auto r = host_test::run({"--scenario", dir.file("s.json"), "--data-dir", dir.file("data"), "--out",
                                   dir.file("out"), "--gallery-dir", dir.file("gallery")},
                                  env, dir.file("output.txt"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Window host: 540 x 960"), std::string::npos) << r.output;
    auto shot = engine::loadImageFile(dir.file("out/after.png"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 540);
}

}  // namespace
