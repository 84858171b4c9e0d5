// The built program playing scripted sessions headless, as a person or a CI job would run it:
// the exit code, the output, the data folder and the screenshots it leaves behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/ImageCodec.h"
#include "support/HostRun.h"
#include "support/TempDir.h"

namespace {


// Points into the source tree, so the run plays the checked-in scenario itself; the other cases
// write theirs into the temporary folder through writeScenario.
std::string scenario(const std::string& name) {
    return std::string(ORMALINE_SOURCE_DIR) + "/tests/host_e2e/scenarios/" + name;
}

// GoogleTest builds a new fixture for each case, so no case sees another's folder. Two plays
// within one case do share it: the second finds the data, gallery and pictures the first left
// there.
class ScenarioRun : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    // A small screen keeps the runs quick, unless the case gives its own size.
    host_test::Outcome play(const std::string& file, std::vector<std::string> extra = {}, bool smallScreen = true) {
        std::vector<std::string> args = {"--headless",        "--scenario",     file,
                                         "--data-dir",        dir.file("data"), "--gallery-dir",
                                         dir.file("gallery"), "--out",          dir.file("out")};
        if (smallScreen) args.insert(args.end(), {"--screen", "540x960"});
        // Extra flags follow the fixture's own. A case that wants another size must also pass
        // smallScreen as false, or 540x960 stays on the command line beside it.
        args.insert(args.end(), extra.begin(), extra.end());
        return host_test::run(host_test::withTestCamera(args), host_test::NO_DISPLAY, dir.file("output.txt"));
    }
    // Returns the full path, which is what play hands to --scenario; the bare name would be looked
    // up from the working directory.
    std::string writeScenario(const std::string& name, const std::string& text) {
        dir.write(name, text);
        return dir.file(name);
    }
};

TEST_F(ScenarioRun, FirstRunAgreementThenARestartSkipsIt) {
    const auto r = play(scenario("first_run_restart.json"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Two lives: the first asks for the agreement, the second goes straight on.
    size_t lives = 0;
    // Counts the hits of a line printed once per life. The ++at steps past the hit just found, so
    // with hits at 0 and 50 the searches start at 0, 1 and 51, the last gives npos, and lives ends
    // at 2. Without it the same hit would be found for ever.
    for (size_t at = 0; (at = r.output.find("Data folder: ", at)) != std::string::npos; ++at) ++lives;
    EXPECT_EQ(lives, 2u);
    // The step count covers both lives together and belongs to first_run_restart.json: a step
    // added to or taken from that file changes this text.
    EXPECT_NE(r.output.find("scenario passed: 13 steps in 2 runs of the app"), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::exists(dir.file("data")));
}

// The checks are steps of the scenario itself; exit code 0 is the proof that they held in both
// lives.
TEST_F(ScenarioRun, DeclinedAgreementIsRememberedAcrossARestart) {
    const auto r = play(scenario("declined_remembered.json"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(ScenarioRun, LocationSwitchPoseAndOrientationReachTheApp) {
    const auto r = play(scenario("seams.json"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto landscape = engine::loadImageFile(dir.file("out/landscape.png"));
    auto portrait = engine::loadImageFile(dir.file("out/portrait.png"));
    // A picture that could not be loaded tests false here, and the assertion ends the case before
    // the lines below dereference it.
    ASSERT_TRUE(landscape && portrait);
    // The run starts at 540x960, so the landscape picture must have the two sides swapped, and the
    // portrait one must have them as they were.
    EXPECT_EQ(landscape->width(), 960);
    EXPECT_EQ(landscape->height(), 540);
    EXPECT_EQ(portrait->width(), 540);
    EXPECT_EQ(portrait->height(), 960);
}

TEST_F(ScenarioRun, TheLocationSwitchIsCheckedAgainWhenTheFocusChanges) {
    // The location is seen working before the switch goes off, so "Not enabled" can only come from
    // the later check. The steps after that line carry no expectation: the app just has to live
    // through them. An "inactive" condition also holds for a name that no object has.
    const auto file = writeScenario("s.json", R"({"steps": [
        {"fix": {"lat": 48.5, "lon": 2.25}},
        {"until": {"log": "Location: 48.5 2.25"}, "timeout": 30},
        {"expect": {"inactive": "NoSuchThing"}},
        {"locationEnabled": false},
        {"focus": false},
        {"until": {"log": "Not enabled"}, "timeout": 5},
        {"focus": true},
        {"background": true},
        {"background": false},
        {"lowMemory": true},
        {"wait": 0.2}]})");
    const auto r = play(file);
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// A camera the scenario names by kind is that kind; only a file name travels with the scenario.
TEST_F(ScenarioRun, ACameraNamedByKindIsThatKindAndNotAFileBesideTheScenario) {
    const auto file = writeScenario("s.json", R"({"camera": "world", "steps": [{"wait": 0.1}]})");
    // Calls run directly and not through play, so withTestCamera has no part in the arguments and
    // the choice of camera is left to the scenario's own setting.
    const auto r = host_test::run({"--headless", "--scenario", file, "--data-dir", dir.file("data"), "--gallery-dir",
                                   dir.file("gallery"), "--out", dir.file("out"), "--screen", "540x960"},
                                  host_test::NO_DISPLAY, dir.file("output.txt"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Back camera: filming the rendered place"), std::string::npos) << r.output;
}

TEST_F(ScenarioRun, AFailedExpectationEndsTheRunWithTheStep) {
    const auto r = play(scenario("failing_expectation.json"));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // Steps are numbered from 1, and the failure line repeats the step as compact JSON, without
    // the spaces it may have in the file.
    EXPECT_NE(r.output.find("step 2 ({\"expect\":{\"photos\":3}}) failed: 0 photos are saved"), std::string::npos)
        << r.output;
    // Nothing after the failing step runs.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/never.png")));
}

// A scenario's text may hold characters that turn or break a line where it is read (a
// right-to-left override, a line separator, a C1 control): the failure line shows them escaped,
// in the step as written and in the reason alike, and keeps its shape otherwise.
TEST_F(ScenarioRun, AFailureLineShowsTheScenariosLineTurningCharactersEscaped) {
    const auto file =
        writeScenario("s.json", R"({"steps": [{"expect": {"active": "photo\u202Egnp.exe\u2028next\u0085line"}}]})");
    const auto r = play(file);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const std::string name = R"(photo\u202egnp.exe\u2028next\u0085line)";
    EXPECT_NE(r.output.find("step 1 ({\"expect\":{\"active\":\"" + name + "\"}}) failed: no active object is named \"" +
                            name + "\""),
              std::string::npos)
        << r.output;
    // These literals are not raw, so the compiler puts the characters themselves in them, and the
    // search fails the case if one reached the output unescaped.
    for (const char* raw : {"\u202E", "\u2028", "\u0085"})
        EXPECT_EQ(r.output.find(raw), std::string::npos) << "a raw " << raw << " in\n" << r.output;
}

TEST_F(ScenarioRun, AnUntilThatNeverHoldsTimesOut) {
    const auto file = writeScenario("s.json", R"({"steps": [{"until": {"active": "NoSuchThing"}, "timeout": 0.5}]})");
    const auto r = play(file);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("step 1"), std::string::npos);
    EXPECT_NE(r.output.find("timed out"), std::string::npos);
    // On a timeout the line also gives the reason the condition did not hold, in the same words a
    // failed "expect" uses.
    EXPECT_NE(r.output.find("no active object is named \"NoSuchThing\""), std::string::npos);
}

TEST_F(ScenarioRun, AFrameLimitReachedFirstFailsTheStepThatWaited) {
    // With frames of 1/60 s, 30 frames last 0.5 s: enough for the 0.05 s wait, far too few for the
    // 10 s one. The limit therefore falls in step 2, and ending early counts as a failure, not as
    // a pass.
    const auto file =
        writeScenario("s.json", R"({"steps": [{"wait": 0.05}, {"wait": 10}, {"screenshot": "never.png"}]})");
    const auto r = play(file, {"--frames", "30"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("step 2 ({\"wait\":10}) failed: the run ended before this step was done"),
              std::string::npos)
        << r.output;
}

TEST_F(ScenarioRun, TappingWhatIsNotThereFailsAndSaysWhy) {
    // Waits for the intro screen first, so the tap fails on the unknown name and not because no
    // screen is up yet.
    const auto file = writeScenario("s.json", R"({"steps": [{"until": {"screen": "Screens/ScreenIntro"}, "timeout": 30},
        {"tap": "@noSuchOperation"}]})");
    const auto r = play(file);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("no button is bound to \"noSuchOperation\""), std::string::npos) << r.output;
}

TEST_F(ScenarioRun, TappingAButtonBehindAnotherScreenFailsAndSaysWhatIsInFront) {
    // The preview opens over the HUD; the HUD's compass is still active behind it.
    const auto file = writeScenario("s.json", R"({"steps": [
        {"fix": {"lat": 51.5007, "lon": -0.1246, "accuracy": 4}},
        {"until": {"active": "TrayEULA"}, "timeout": 30},
        {"tap": "@acceptAgreement"},
        {"until": {"screen": "Screens/ScreenGameplay"}, "timeout": 10},
        {"wait": 1.5}, {"tap": [270, 600]}, {"wait": 0.5},
        {"tap": "@onPictureButton"},
        {"until": {"active": "UploadButtons"}, "timeout": 5},
        {"tap": "@onUploadButton"},
        {"until": {"shown": 1}, "timeout": 5},
        {"wait": 1}, {"tap": "PhotoObject"},
        {"until": {"active": "ButtonReorient"}, "timeout": 2},
        {"wait": 0.6}, {"tap": [270, 750]}, {"wait": 0.6},
        {"tap": "PhotoObject"},
        {"until": {"screen": "Screens/ScreenImagePreview"}, "timeout": 5},
        {"tap": "@onReorient"}]})");
    const auto r = play(file);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // The last tap is step 20, so a step put in before it changes the number. Step 14 has already
    // seen ButtonReorient active, which makes being covered the cause here. The text stops at the
    // opening quote, leaving open which object covers it.
    EXPECT_NE(r.output.find("step 20 ({\"tap\":\"@onReorient\"}) failed: the button bound to \"onReorient\" cannot be "
                            "tapped: \"ButtonReorient\" is covered by \""),
              std::string::npos)
        << r.output;
}

// One scenario that must be turned down. The name becomes part of the test's name, so it may hold
// letters and digits only and must differ from the others; the reason is a piece of the expected
// output, not the whole line.
struct Refused {
    const char* name;
    const char* text;
    const char* reason;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside Refused. Without it
// a failing case would print the struct as raw bytes.
void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

// ScenarioRun is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class RefusedScenario : public ScenarioRun, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedScenario, ExitsWithTwoBeforeRunning) {
    const auto r = play(writeScenario("s.json", GetParam().text));
    // Exit code 2 means the scenario was refused, while 1 means that a step failed during the run.
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find(GetParam().reason), std::string::npos) << r.output;
    // Nothing ran: no data folder was made.
    EXPECT_FALSE(std::filesystem::exists(dir.file("data")));
}

// UnknownStep has a valid first step and a bad second one, so it shows that the whole list is
// checked before anything is played.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedScenario,
    ::testing::Values(
        Refused{"UnknownStep", R"({"steps": [{"wait": 1}, {"jump": true}]})", "step 2: unknown step \"jump\""},
        Refused{"UnknownCondition", R"({"steps": [{"expect": {"colour": "red"}}]})",
                "step 1: unknown condition \"colour\""},
        Refused{"UntilWithoutTimeout", R"({"steps": [{"until": {"photos": 1}}]})", "step 1: until needs a \"timeout\""},
        Refused{"ScreenshotOutsideOut", R"({"steps": [{"screenshot": "../x.png"}]})",
                "step 1: screenshot wants a file name"},
        Refused{"StepAfterQuit", R"({"steps": [{"quit": true}, {"wait": 1}]})", "step 2: quit ends the session"},
        Refused{"MissingPick", R"({"steps": [{"pick": "no-such-picture.png"}]})", "step 1: pick names"},
        Refused{"UnknownSetting", R"({"colour": "red", "steps": []})", "'colour' is not a setting"},
        Refused{"BadSettingValue", R"({"screen": "big", "steps": []})", "--screen"},
        Refused{"NotJson", R"({"steps": [)", "not valid JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScenarioRun, ScenarioSettingsApplyAndTheCommandLineWins) {
    const auto file =
        writeScenario("s.json", R"({"screen": "300x400", "steps": [{"wait": 0.1}, {"screenshot": "a.png"}]})");
    // Reads the file anew at each call. A missing picture gives -1, which matches no expected
    // width, so the comparison fails instead of a null image being used.
    const auto widthOfShot = [&] {
        auto shot = engine::loadImageFile(dir.file("out/a.png"));
        return shot ? shot->width() : -1;
    };
    ASSERT_EQ(play(file, {}, false).exitCode, 0);
    EXPECT_EQ(widthOfShot(), 300);
    // Both runs write out/a.png. Had the second not replaced it, or had the scenario's setting
    // won, the width would still be 300.
    ASSERT_EQ(play(file, {"--screen", "200x100"}, false).exitCode, 0);
    EXPECT_EQ(widthOfShot(), 200);
}

TEST_F(ScenarioRun, TheSameScenarioGivesTheSamePictures) {
    const auto file = writeScenario("s.json", R"({"random-seed": 5, "steps": [
        {"until": {"active": "TrayEULA"}, "timeout": 30}, {"wait": 1}, {"screenshot": "a.png"}]})");
    ASSERT_EQ(play(file).exitCode, 0);
    // The second run writes to the same path, so the first picture is moved away before it can be
    // overwritten.
    std::filesystem::rename(dir.file("out/a.png"), dir.file("first.png"));
    // Saved data would let the second run start from another state than the first; both have to
    // begin with no data folder.
    std::filesystem::remove_all(dir.file("data"));
    ASSERT_EQ(play(file).exitCode, 0);
    std::vector<uint8_t> a, b;
    // Compares the bytes of the files, so the encoding must repeat as well as the pixels. The
    // assertions matter: two failed reads could leave two empty vectors, which are equal.
    ASSERT_TRUE(engine::readFileBytes(dir.file("first.png"), a));
    ASSERT_TRUE(engine::readFileBytes(dir.file("out/a.png"), b));
    EXPECT_EQ(a, b);
}

}  // namespace
