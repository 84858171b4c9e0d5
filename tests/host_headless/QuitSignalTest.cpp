// Quitting by signal: a first SIGTERM, SIGINT or SIGHUP quits the app as closing its window does,
// with its state saved; a second one ends it at once.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "engine/storage/PreferenceStore.h"
#include "support/HostRun.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;


// A run that only ends when it is told to: the intro waits for the agreement for good.
std::vector<std::string> endlessRun(const testing_support::TempDir& dir) {
    return host_test::withTestCamera(
        {"--headless", "--frames", "2000000000", "--screen", "180x320", "--data-dir", dir.file("data")});
}

// What the run left on disk, read as the next start would read it.
int storedInt(const testing_support::TempDir& dir, const std::string& key) {
    engine::PreferenceStore::filePath(dir.file("data/preferences.sqlite"));
    return engine::PreferenceStore::getInt(key, -1);
}

struct QuitSignal {
    int number;
    const char* name;
};

void PrintTo(const QuitSignal& s, std::ostream* os) { *os << s.name; }

class QuitBySignal : public ::testing::TestWithParam<QuitSignal> {
protected:
    testing_support::TempDir dir;
};

}  // namespace

TEST_P(QuitBySignal, QuitsAsTheUserDoesAndSavesTheState) {
    host_test::Process app(endlessRun(dir), host_test::NO_DISPLAY, dir.file("output.txt"));
    ASSERT_TRUE(app.waitForOutput("opening screen: Screens/ScreenIntro", 120s)) << app.output();
    app.signal(GetParam().number);
    EXPECT_EQ(app.wait(120s), 0) << app.output();
    // The session count is written only when the app saves its state, which on a first run with
    // the agreement still open is at the quit.
    EXPECT_EQ(storedInt(dir, "sessionID"), 1) << app.output();
}

TEST_P(QuitBySignal, ASecondSignalEndsTheRunAtOnce) {
    host_test::Process app(endlessRun(dir), host_test::NO_DISPLAY, dir.file("output.txt"));
    ASSERT_TRUE(app.waitForOutput("opening screen: Screens/ScreenIntro", 120s)) << app.output();
    // Held still, the app takes both signals before its frame loop can act on the first.
    app.signal(SIGSTOP);
    app.signal(GetParam().number);
    const int second = GetParam().number == SIGTERM ? SIGINT : SIGTERM;
    app.signal(second);
    app.signal(SIGCONT);
    const int code = app.wait(120s);
    EXPECT_TRUE(code == 128 + GetParam().number || code == 128 + second) << code << "\n" << app.output();
    EXPECT_EQ(storedInt(dir, "sessionID"), -1) << "ended before the quit saved anything";
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitBySignal,
                         ::testing::Values(QuitSignal{SIGTERM, "SIGTERM"}, QuitSignal{SIGINT, "SIGINT"},
                                           QuitSignal{SIGHUP, "SIGHUP"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A scenario runs each life of the app in a child process: a signal to the run reaches the app,
// which saves what the user did (a dismissed tutorial) before the run ends unfinished.
TEST(QuitBySignalDuringAScenario, TheAppSavesADismissedTutorial) {
    testing_support::TempDir dir;
    dir.write("dismiss.json", R"({
  "screen": "180x320",
  "steps": [
    {"fix": {"lat": 51.5007, "lon": -0.1246, "accuracy": 4}},
    {"until": {"active": "TrayEULA"}, "timeout": 60},
    {"tap": "@acceptAgreement"},
    {"until": {"log": "FLOW INTRO_CLOSE"}, "timeout": 10},
    {"until": {"active": "TutorialOverlay"}, "timeout": 60},
    {"wait": 2},
    {"tap": [90, 160]},
    {"until": {"inactive": "TutorialOverlay"}, "timeout": 10},
    {"screenshot": "dismissed.png"},
    {"wait": 80000}
  ]
})");
    host_test::Process run({"--headless", "--camera", "test", "--scenario", dir.file("dismiss.json"), "--data-dir",
                            dir.file("data"), "--out", dir.path()},
                           host_test::NO_DISPLAY, dir.file("output.txt"));
    ASSERT_TRUE(run.waitForOutput("Screenshot written", 300s)) << run.output();
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(120s), 1) << run.output();
    EXPECT_NE(run.output().find("the run ended before this step was done"), std::string::npos) << run.output();
    EXPECT_EQ(storedInt(dir, "capturetutorial"), 1) << "the capture tutorial stays dismissed\n" << run.output();
}
