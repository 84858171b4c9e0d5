// The window host under a private X server: it opens a phone-shaped window, draws, turns the
// device, closes on request, and leaves a screenshot of its last frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Xvfb.h"
#include "engine/render/ImageCodec.h"
#include "support/HostRun.h"
#include "support/TempDir.h"

namespace {

class WindowHost : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<host_test::Xvfb>();
        if (server->display().empty()) GTEST_SKIP() << "no X server for the window test: " << server->why();
        env = {{"DISPLAY", server->display()}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"}};
        // Under the sanitizers, the D-Bus and X11 driver libraries that SDL loads keep a few
        // allocations to the end of the process; they are not the app's to free. The headless
        // host tests keep leak checking on for everything else.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    }

    // The engine's own test scene (sky, floor, a few objects), not the app.
    std::vector<std::string> with(std::vector<std::string> args) {
        args.insert(args.end(), {"--scene", "3", "--data-dir", dir.file("data")});
        return args;
    }

    static void expectSceneIn(const engine::Texture& shot) {
        const engine::Color32 sky = shot.getPixel32(shot.width() / 2, shot.height() - 5);
        const engine::Color32 floor = shot.getPixel32(shot.width() / 2, 5);
        EXPECT_GT(sky.b, sky.r + 40) << "sky at the top";
        EXPECT_NE(sky, floor);
    }

    std::unique_ptr<host_test::Xvfb> server;
    std::map<std::string, std::string> env;
    testing_support::TempDir dir;
};

TEST_F(WindowHost, OpensDrawsTurnsAndLeavesAScreenshot) {
    const auto r = host_test::run(
        with({"--window", "--frames", "12", "--rotate-at-frame", "6", "--screenshot", dir.file("shot.png")}), env,
        dir.file("output.txt"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("GPU context: window"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Window host: 540 x 960 (x11)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Device turned to landscape: screen 960 x 540"), std::string::npos) << r.output;
    // A machine without a sound card: the sound libraries' probing is not the user's to read.
    EXPECT_EQ(r.output.find("ALSA lib"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("AL lib:"), std::string::npos) << r.output;
    auto shot = engine::loadImageFile(dir.file("shot.png"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 960);
    EXPECT_EQ(shot->height(), 540);
    expectSceneIn(*shot);
}

TEST_F(WindowHost, TurnedOrTooLargeTheWindowStaysOnTheDisplayAndTheRenderSizeStays) {
    // The private X server's display is 1280 x 1024: the portrait screen is taller than it, and
    // the landscape one wider.
    const auto r = host_test::run(with({"--window", "--screen", "720x1280", "--frames", "14", "--rotate-at-frame", "6",
                                        "--screenshot", dir.file("shot.png")}),
                                  env, dir.file("output.txt"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Window placed: 576 x 1024 at ("), std::string::npos) << r.output;
    const size_t turned = r.output.find("Window turned with the screen: ");
    ASSERT_NE(turned, std::string::npos) << r.output;
    int w = 0, h = 0, x = 0, y = 0;
    ASSERT_EQ(
        std::sscanf(r.output.c_str() + turned, "Window turned with the screen: %d x %d at (%d, %d)", &w, &h, &x, &y), 4)
        << r.output;
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_GE(x, 0);
    EXPECT_LE(x + w, 1280) << "inside the display's right edge";
    EXPECT_LE(y + h, 1024);
    auto shot = engine::loadImageFile(dir.file("shot.png"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 1280) << "the render size is the screen's";
    EXPECT_EQ(shot->height(), 720);
}

TEST_F(WindowHost, ClosingTheWindowEndsTheRunCleanly) {
    // SDL turns SIGTERM into the same quit event as the window's close button.
    host_test::Process app(with({"--screenshot", dir.file("closed.png")}), env, dir.file("output.txt"));
    ASSERT_TRUE(app.waitForOutput("Window host:", std::chrono::seconds(20))) << app.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few frames
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(std::chrono::seconds(20)), 0) << app.output();
    auto shot = engine::loadImageFile(dir.file("closed.png"));
    ASSERT_TRUE(shot) << app.output();
    EXPECT_EQ(shot->width(), 540);
    EXPECT_EQ(shot->height(), 960);
    expectSceneIn(*shot);
}

}  // namespace

TEST_F(WindowHost, AScreenLargerThanTheGpuCanDrawIsRefusedBeforeTheFirstFrame) {
    // Whichever context the run gets (X may refuse so large a window first, and the run falls
    // back to headless), the screen is checked against it before any frame.
    const auto r =
        host_test::run(with({"--window", "--frames", "3", "--screen", "16385x200"}), env, dir.file("output.txt"));
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("ormaline: --screen 16385x200 is larger than this GPU can draw: at most "),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("Window host:"), std::string::npos) << r.output;
}
