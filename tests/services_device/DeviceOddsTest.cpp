// The torch, free disk space, analytics and the social SDK.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "services/device/fake/FakeSocialSdk.h"
#include "services/device/fake/FakeTorch.h"
#include "services/device/linux/DesktopTorch.h"
#include "services/device/linux/JsonLinesAnalytics.h"
#include "services/device/linux/LocalSocialSdk.h"
#include "services/device/linux/StatvfsDiskSpace.h"
#include "support/Frames.h"
#include "support/TempDir.h"

using namespace services;
using testing_support::TempDir;

// Exercises small device services in their desktop and fake forms, each test building its own
// objects. Outcomes are read from return values, captured log lines, records kept by the fakes and
// files in a temporary folder. Where time or a later frame matters, the test runs the frames
// itself, so a callback arrives at a known point.
TEST(DesktopTorch, KeepsItsStateAndLogsEachSwitch) {
    auto log = engine::CaptureLogSink::attach();
    DesktopTorch desktop;
    Torch& torch = desktop;
    EXPECT_FALSE(torch.isAvailable());
    EXPECT_FALSE(torch.isOn());
    torch.on();
    torch.on();
    EXPECT_TRUE(torch.isOn());
    torch.toggle();
    EXPECT_FALSE(torch.isOn());
    torch.off();
    torch.toggle();
    EXPECT_TRUE(torch.isOn());
    // Only changes of state are logged: the first on() and the last toggle() make two, while the
    // repeated on() is silent. Likewise the first toggle() logs the single off, and the off()
    // after it adds nothing.
    EXPECT_EQ(log->count("Torch on"), 2u);
    EXPECT_EQ(log->count("Torch off"), 1u);
}

TEST(FakeTorch, RecordsWhenEachSwitchHappened) {
    FakeTorch torch;
    testing_support::runFrames(3);
    torch.on();
    testing_support::runFrames(24);  // 0.4 s
    torch.toggle();
    // The torch is already off here, yet the fake records this call too, which gives three
    // switches, two of them off.
    torch.off();
    ASSERT_EQ(torch.switches.size(), 3u);
    EXPECT_EQ(torch.onCalls(), 1);
    EXPECT_EQ(torch.offCalls(), 2);
    EXPECT_NEAR(torch.switches[1].time - torch.switches[0].time, 0.4, 1e-3);
    EXPECT_EQ(torch.switches[1].frame - torch.switches[0].frame, 24);
}

TEST(StatvfsDiskSpace, MeasuresTheGalleryFolderUnlessAFigureIsForced) {
    TempDir dir;
    StatvfsDiskSpace measured(dir.file("not/made/yet"));
    EXPECT_EQ(measured.galleryFolder(), dir.file("not/made/yet"));
    // The struct keyword is needed because the function statvfs has the same name and would hide
    // the type.
    struct statvfs fs {};
    ASSERT_EQ(statvfs(dir.path().c_str(), &fs), 0);
    // Blocks available to ordinary users times the block size, in units of 1024 × 1024 bytes:
    // 262144 blocks of 4096 bytes are 1024.
    const long long expected = static_cast<long long>(fs.f_bavail * fs.f_frsize / (1024 * 1024));
    // Other programs may write to the disk between the two measurements, so the figures need only
    // be close.
    EXPECT_NEAR(static_cast<double>(measured.freeMegabytes()), static_cast<double>(expected), 64.0)
        << "a folder not made yet is measured at its parent";

    // Zero is a forced figure like the others, not a sign for measuring, and the last value does
    // not fit in 32 bits.
    for (long long forced : {20LL, 0LL, 5'000'000'000LL})
        EXPECT_EQ(StatvfsDiskSpace(dir.path(), forced).freeMegabytes(), forced);
}

TEST(JsonLinesAnalytics, AppendsOneJsonLinePerEventToTheDataFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("data"));
    const std::string path = dir.file("data/analytics.jsonl");
    JsonLinesAnalytics analytics(path);
    analytics.logEvent("eula_accepted");
    analytics.logEvent("capture_mode");
    JsonLinesAnalytics(path).logEvent("odd \"name\"\nwith a line break");  // another run, same file

    std::ifstream in(path);
    std::vector<nlohmann::json> lines;
    // Each line must parse by itself, so the line break inside the third event's name has to be
    // written escaped; a raw one would split the event in two.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "eula_accepted");
    EXPECT_EQ(lines[1]["event"], "capture_mode");
    EXPECT_EQ(lines[2]["event"], "odd \"name\"\nwith a line break");
    const std::regex iso(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");
    for (auto& l : lines) EXPECT_TRUE(std::regex_match(l["time"].get<std::string>(), iso)) << l.dump();
}

TEST(JsonLinesAnalytics, AFileThatCannotBeWrittenIsReportedOnce) {
    TempDir dir;
    auto log = engine::CaptureLogSink::attach();
    // The parent folder does not exist and is not created for the file, so both events fail to be
    // written and only the first one is logged.
    JsonLinesAnalytics analytics(dir.file("no/such/folder/analytics.jsonl"));
    analytics.logEvent("photo_taken");
    analytics.logEvent("video_taken");
    EXPECT_EQ(log->count("Cannot write analytics to"), 1u);
}

TEST(LocalSocialSdk, InitialisesOnALaterFrameAndCountsActivationsAfterwards) {
    auto log = engine::CaptureLogSink::attach();
    LocalSocialSdk local;
    SocialSdk& social = local;
    // An activation before init() is dropped with a log line, not saved up: the count is still 1
    // after the later one.
    social.activateApp();
    EXPECT_EQ(local.activations(), 0);
    EXPECT_TRUE(log->contains("activation before initialising"));

    bool completed = false, hidden = false;
    // init() returns before its callback runs, so a caller cannot count on the SDK until a frame
    // has passed.
    social.init([&] { completed = true; }, [&](bool) { hidden = true; });
    EXPECT_FALSE(completed);
    EXPECT_FALSE(social.isInitialized());
    testing_support::runFrame();
    EXPECT_TRUE(completed);
    EXPECT_TRUE(social.isInitialized());
    social.activateApp();
    EXPECT_EQ(local.activations(), 1);
    EXPECT_TRUE(log->contains("Social SDK: app activated"));
    testing_support::runFrames(5);
    EXPECT_FALSE(hidden) << "a local SDK never covers the app";
}

TEST(FakeSocialSdk, ScriptsAFailedOrHeldInitialisation) {
    FakeSocialSdk sdk;
    sdk.initWorks = false;
    bool completed = false;
    sdk.init([&] { completed = true; });
    testing_support::runFrame();
    // The callback reports that the attempt is over, not that it worked; isInitialized() tells
    // which.
    EXPECT_TRUE(completed);
    EXPECT_FALSE(sdk.isInitialized());

    FakeSocialSdk held;
    held.holdInit = true;
    completed = false;
    held.init([&] { completed = true; });
    testing_support::runFrames(3);
    EXPECT_FALSE(completed);
    // With holdInit set, frames alone never finish the initialisation; completeInit() runs the
    // stored callback at once, with no further frame.
    held.completeInit();
    EXPECT_TRUE(completed);
    held.activateApp();
    EXPECT_EQ(held.activations, 1);
}
