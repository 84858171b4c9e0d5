// The real program headless with a phone's portrait feed as its camera: 1080 pixels wide is not a
// multiple of swscale's SIMD blocks, and the program must run its frames and quit cleanly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TempDir.h"
// A build of a few layers has no program to run.
#ifdef ORMALINE_BINARY
#include "support/HostRun.h"
#endif

namespace {

struct Feed {
    const char* name;
    bool videoFile;  // a portrait clip made with the ffmpeg command line, else the test scene
};

class PortraitFeedRun : public testing::TestWithParam<Feed> {};

}  // namespace

TEST_P(PortraitFeedRun, ThreeHundredFramesRunAndTheProgramExitsCleanly) {
#ifndef ORMALINE_BINARY
    GTEST_SKIP() << "a build without the program";
#else
    testing_support::TempDir dir;
    std::string camera = "test:1080x1920";
    if (GetParam().videoFile) {
        camera = dir.file("portrait.mp4");
        const std::string command =
            "ffmpeg -v quiet -y -f lavfi -i testsrc2=size=1080x1920:rate=30 -frames:v 20 "
            "-pix_fmt yuv420p " +
            camera;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    const auto outcome =
        host_test::run({"--headless", "--frames", "300", "--camera", camera, "--data-dir", dir.file("data"),
                        "--gallery-dir", dir.file("pictures")},
                       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, dir.file("output.txt"), std::chrono::seconds(110));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_EQ(outcome.output.find("corrupted"), std::string::npos) << outcome.output;
#endif
}

INSTANTIATE_TEST_SUITE_P(Feeds, PortraitFeedRun, testing::Values(Feed{"TestScene", false}, Feed{"PortraitVideo", true}),
                         [](const testing::TestParamInfo<Feed>& info) { return std::string(info.param.name); });
