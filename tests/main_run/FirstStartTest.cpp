// The ormaline executable started from a fresh data folder, as a person first sees it: the
// loading screen while the AR session comes up, then the licence agreement.
#include <gtest/gtest.h>

#include "engine/render/ImageCodec.h"
#include "support/HostRun.h"
#include "support/TempDir.h"

namespace {

class FirstStart : public ::testing::Test {
protected:
    host_test::Outcome ormaline(std::vector<std::string> args) {
        args.insert(args.end(), {"--headless", "--screen", "270x480", "--data-dir", dir.file("data"), "--screenshot",
                                 dir.file("shot.png")});
        return host_test::run(host_test::withTestCamera(args), {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                              dir.file("output.txt"));
    }
    static bool has(const host_test::Outcome& r, const std::string& text) {
        return r.output.find(text) != std::string::npos;
    }
    testing_support::TempDir dir;
};

}  // namespace

TEST_F(FirstStart, OpensOnTheLoadingScreen) {
    const auto r = ormaline({"--frames", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r, "[ScreenManager](_buildScreen) opening screen: Screens/ScreenLoading")) << r.output;
    EXPECT_FALSE(has(r, "Screens/ScreenIntro")) << r.output;
    auto shot = engine::loadImageFile(dir.file("shot.png"));
    ASSERT_TRUE(shot);
    // The amber of the spinner in the middle band.
    bool amber = false;
    for (int y = shot->height() / 2; y < shot->height() * 3 / 4; ++y)
        for (int x = 0; x < shot->width(); ++x) {
            const engine::Color32 c = shot->getPixel32(x, y);
            amber = amber || (c.r > 200 && c.g > 130 && c.g < 200 && c.b < 80);
        }
    EXPECT_TRUE(amber);
}

TEST_F(FirstStart, ShowsTheAgreementOnceTheArSessionTracks) {
    const auto r = ormaline({"--realtime", "--frames", "300"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r, "FLOW GAMEPLAY_LOADING_COMPLETE")) << r.output;
    EXPECT_TRUE(has(r, "[ScreenManager](_buildScreen) opening screen: Screens/ScreenIntro")) << r.output;
    EXPECT_FALSE(has(r, "FLOW INTRO_CLOSE")) << "nothing was accepted yet";
    auto shot = engine::loadImageFile(dir.file("shot.png"));
    ASSERT_TRUE(shot);
    // The agreement's paper panel fills the middle of the screen: mostly paper, some text.
    int paper = 0, total = 0;
    for (int y = shot->height() * 2 / 5; y < shot->height() * 3 / 5; ++y)
        for (int x = shot->width() / 5; x < shot->width() * 4 / 5; ++x, ++total) {
            const engine::Color32 c = shot->getPixel32(x, y);
            paper += c.r > 225 && c.g > 225 && c.b > 225;
        }
    EXPECT_GT(paper, total * 7 / 10);
    EXPECT_LT(paper, total);
}
