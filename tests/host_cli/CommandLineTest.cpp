// The ormaline executable as a user starts it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/render/ImageCodec.h"
#include "support/TempDir.h"

namespace {

struct Outcome {
    int exitCode;
    std::string output;
};

Outcome run(const std::string& args) {
    const std::string command = std::string(ORMALINE_BINARY) + " " + args + " 2>&1";
    Outcome result{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) result.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace

TEST(CommandLine, HelpListsTheFlags) {
    Outcome r = run("--help");
    EXPECT_EQ(r.exitCode, 0);
    for (const char* flag : {"--data-dir", "--headless", "--frames"}) EXPECT_NE(r.output.find(flag), std::string::npos) << flag;
}

TEST(CommandLine, UnknownFlagOrMissingArgumentIsRefused) {
    Outcome unknown = run("--no-such-flag");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.output.find("--no-such-flag"), std::string::npos);
    EXPECT_EQ(run("--frames").exitCode, 2);
}

TEST(CommandLine, HeadlessRunOfTenFramesExitsCleanlyAndUsesTheDataFolder) {
    testing_support::TempDir dir;
    const std::string data = dir.file("data");
    Outcome r = run("--headless --frames 10 --data-dir " + data);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(std::filesystem::is_directory(data));
}

TEST(CommandLine, ArSceneTracksWithTheTestCameraAndShowsItsFeed) {
    testing_support::TempDir dir;
    const std::string shot = dir.file("ar.png");
    Outcome r = run("--headless --realtime --scene 2 --frames 120 --screen 180x320 --camera test --screenshot " + shot +
                    " --data-dir " + dir.file("data"));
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
