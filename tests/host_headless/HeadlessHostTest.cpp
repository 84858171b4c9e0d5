// The headless host: off-screen frames, the screenshot of the last one, screen size and device
// turns from the command line, and the fallback from a window that cannot open.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/ImageCodec.h"
#include "support/HostRun.h"
#include "support/TempDir.h"

namespace {

using host_test::run;

// No display in these runs, whatever the machine running the tests has.

class HeadlessHost : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so tests share no data folder, output file or
    // screenshot. Several runs inside one test do share them.
    testing_support::TempDir dir;
    // Takes the list by value, so the caller's flags stay as they were, and adds the data folder
    // after them.
    std::vector<std::string> with(std::vector<std::string> args) {
        args.insert(args.end(), {"--data-dir", dir.file("data")});
        return host_test::withTestCamera(std::move(args));
    }
    host_test::Outcome ormaline(std::vector<std::string> args, std::map<std::string, std::string> env = host_test::NO_DISPLAY) {
        return run(with(std::move(args)), env, dir.file("output.txt"));
    }
};

// The engine's own test scene: sky, floor and a few objects.
const char* const TEST_SCENE = "3";

TEST_F(HeadlessHost, ScreenshotShowsTheTestScene) {
    const auto r =
        ormaline({"--headless", "--scene", TEST_SCENE, "--frames", "3", "--screenshot", dir.file("out.png")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // No --screen is given here, so this also pins the default size, written as width x height.
    EXPECT_NE(r.output.find("Screenshot written: \"" + dir.file("out.png") + "\" (1080 x 1920)"), std::string::npos);
    auto shot = engine::loadImageFile(dir.file("out.png"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 1080);
    EXPECT_EQ(shot->height(), 1920);
    // Sky above, a lit floor below, and a good number of colours from the objects between.
    const engine::Color32 sky = shot->getPixel32(540, 1880), floor = shot->getPixel32(540, 100);
    // Row 0 is the bottom of the picture: y 1880 lies 40 rows under the top edge and y 100 just
    // above the lower one. Asking blue to lead red by more than 40 rules out a black or grey
    // frame.
    EXPECT_GT(sky.b, sky.r + 40);
    EXPECT_NE(sky, floor);
    std::set<uint32_t> colours;
    // A step of 16 samples 120 rows of 68 pixels, 8160 in all, which is enough to count colours
    // without reading two million pixels.
    for (int y = 0; y < 1920; y += 16)
        for (int x = 0; x < 1080; x += 16) {
            const engine::Color32 c = shot->getPixel32(x, y);
            // Packs the three channels into one number the set can compare, so (1, 2, 3) becomes
            // 0x010203. Alpha is left out and cannot add to the count.
            colours.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
        }
    EXPECT_GT(colours.size(), 100u);
}

TEST_F(HeadlessHost, FixedStepsGiveTheSameFrameEveryRun) {
    const auto shot = [&](const std::string& file) {
        return ormaline(
            {"--headless", "--scene", TEST_SCENE, "--frames", "4", "--screen", "90x160", "--screenshot", file});
    };
    ASSERT_EQ(shot(dir.file("a.png")).exitCode, 0);
    // The second run starts on the data folder the first one left behind, so saved state must not
    // change the picture either.
    ASSERT_EQ(shot(dir.file("b.png")).exitCode, 0);
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(engine::readFileBytes(dir.file("a.png"), a));
    ASSERT_TRUE(engine::readFileBytes(dir.file("b.png"), b));
    // Compares the files byte for byte, which asks the PNG writer, and not only the renderer, to
    // repeat itself.
    EXPECT_EQ(a, b);
}

struct SizeCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
    // must differ from case to case.
    const char* name;
    std::vector<std::string> args;
    // The size expected of the screenshot, after whatever turns took effect.
    int width, height;
};

// HeadlessHost already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ScreenSize : public HeadlessHost, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ScreenSize, FollowsTheFlagsAndTurns) {
    auto args = GetParam().args;
    // The turn cases depend on these four frames: turns at 2 and 3 fall inside the run, one at 9
    // does not.
    args.insert(args.end(), {"--headless", "--frames", "4", "--screenshot", dir.file("s.png")});
    const auto r = ormaline(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto shot = engine::loadImageFile(dir.file("s.png"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), GetParam().width);
    EXPECT_EQ(shot->height(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, ScreenSize,
    ::testing::Values(
        SizeCase{"Given", {"--screen", "320x480"}, 320, 480},
        SizeCase{"TurnedOnce", {"--screen", "320x480", "--rotate-at-frame", "2"}, 480, 320},
        SizeCase{"TurnedBack", {"--screen", "320x480", "--rotate-at-frame", "2", "--rotate-at-frame", "3"}, 320, 480},
        SizeCase{"TurnAfterTheLastFrameIsNotSeen", {"--screen", "320x480", "--rotate-at-frame", "9"}, 320, 480}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessHost, ScreenFlagMustBeASize) {
    // Each value breaks the form in its own way: wrong separator, zero width, no height, a
    // negative width, a third number.
    for (const char* bad : {"10by20", "0x100", "100x", "-5x10", "100x100x3"}) {
        const auto r = ormaline({"--headless", "--screen", bad});
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.output.find("--screen wants WIDTHxHEIGHT"), std::string::npos) << r.output;
    }
}

TEST_F(HeadlessHost, ScreenshotThatCannotBeWrittenFailsTheRun) {
    // A folder that is not there is known before the run; a file system that refuses the file
    // only at the end.
    const auto early = ormaline({"--headless", "--screen", "64x64", "--screenshot", dir.file("no/such/folder/x.png")});
    // Exit code 2 stands for a command line refused up front, as with a bad --screen; 1 below
    // stands for a run that failed at its end.
    EXPECT_EQ(early.exitCode, 2);
    EXPECT_NE(
        early.output.find("--screenshot names " + dir.file("no/such/folder/x.png") + ", whose folder does not exist"),
        std::string::npos)
        << early.output;
    EXPECT_EQ(early.output.find("GPU context"), std::string::npos) << "refused before anything ran";

    // The folder /proc exists on Linux, so the early check passes, but the kernel lets nobody
    // create an ordinary file there, not even root.
    const auto late = ormaline({"--headless", "--screen", "64x64", "--screenshot", "/proc/ormaline-shot.png"});
    EXPECT_EQ(late.exitCode, 1);
    EXPECT_NE(late.output.find("Cannot write the screenshot \"/proc/ormaline-shot.png\""), std::string::npos)
        << late.output;
}

TEST_F(HeadlessHost, WindowWithoutADisplayRunsHeadless) {
    auto env = host_test::NO_DISPLAY;
    // Holds SDL to its X11 driver, which has no display to connect to, so opening the window has
    // to fail.
    env["SDL_VIDEODRIVER"] = "x11";
    const auto r = ormaline({"--window", "--frames", "2", "--screenshot", dir.file("w.png")}, env);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("No display could be opened: running headless"), std::string::npos) << r.output;
    auto shot = engine::loadImageFile(dir.file("w.png"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 1080);
}

TEST_F(HeadlessHost, HelpListsTheRenderingFlags) {
    const auto r = ormaline({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* flag : {"--screen WxH", "--screenshot FILE", "--window", "--rotate-at-frame N"})
        EXPECT_NE(r.output.find(flag), std::string::npos) << flag;
}

}  // namespace
