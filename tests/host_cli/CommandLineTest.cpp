// The ormaline executable as a user starts it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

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
