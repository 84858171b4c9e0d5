// The ormaline executable as a user starts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/render/ImageCodec.h"
#include "support/HostRun.h"
#include "support/TempDir.h"

namespace {

using host_test::Outcome;

// Runs ormaline with the given arguments in a fresh folder of its own; output goes to a file there.
class CommandLine : public ::testing::Test {
protected:
    Outcome run(const std::vector<std::string>& args) { return host_test::run(args, {}, dir.file("output.txt")); }
    testing_support::TempDir dir;
};

}  // namespace

TEST_F(CommandLine, HelpListsTheFlags) {
    Outcome r = run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* flag : {"--data-dir", "--headless", "--frames"}) EXPECT_NE(r.output.find(flag), std::string::npos) << flag;
}

TEST_F(CommandLine, UnknownFlagOrMissingArgumentIsRefused) {
    Outcome unknown = run({"--no-such-flag"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.output.find("--no-such-flag"), std::string::npos);
    EXPECT_EQ(run({"--frames"}).exitCode, 2);
}

TEST_F(CommandLine, HeadlessRunOfTenFramesExitsCleanlyAndUsesTheDataFolder) {
    const std::string data = dir.file("data");
    Outcome r = run({"--headless", "--frames", "10", "--data-dir", data});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(std::filesystem::is_directory(data));
}

TEST_F(CommandLine, ArSceneTracksWithTheTestCameraAndShowsItsFeed) {
    const std::string shot = dir.file("ar.png");
    Outcome r = run({"--headless", "--realtime", "--scene", "2", "--frames", "120", "--screen", "180x320", "--camera",
                     "test", "--screenshot", shot, "--data-dir", dir.file("data")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Tracking"), std::string::npos) << r.output;
    auto picture = engine::loadImageFile(shot);
    ASSERT_NE(picture, nullptr);
    // The generated feed is bright colour bars; an empty view would be the black clear colour.
    double brightness = 0;
    for (int y = 0; y < picture->height(); y += 8)
        for (int x = 0; x < picture->width(); x += 8) {
            const glm::vec4 c = picture->getPixel(x, y);
            brightness += (c.r + c.g + c.b) / 3.0;
        }
    brightness /= (picture->width() / 8.0) * (picture->height() / 8.0);
    EXPECT_GT(brightness, 0.3);
}
