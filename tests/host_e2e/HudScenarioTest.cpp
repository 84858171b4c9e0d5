// The roads through the camera HUD and the photo preview, played by the built program: the life of
// one photo from the shutter to its restore after a restart, a photo left behind when the user
// moves away, a photo re-aimed with the compass, the capture buttons (light, save, discard), the
// preview's star, save and delete, screenshots and recordings landing in the album, and the
// screen turning as the app locks and unlocks it.
// They need the HUD's and the preview's screen templates; without them (a tree where those
// screens are not built yet) they are skipped with the reason.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "support/HostRun.h"
#include "support/TempDir.h"

namespace {


struct Road {
    const char* name;
    const char* file;  // from the source tree's root
    bool needsPreview;
    const char* screen = "540x960";
};

void PrintTo(const Road& c, std::ostream* os) { *os << c.name; }

class HudRoad : public ::testing::TestWithParam<Road> {};

TEST_P(HudRoad, PlaysThrough) {
    if (!host_test::screenBuilt("ScreenGameplay")) GTEST_SKIP() << "the camera HUD's template is not in resources/Screens yet";
    if (GetParam().needsPreview && !host_test::screenBuilt("ScreenImagePreview"))
        GTEST_SKIP() << "the photo preview's template is not in resources/Screens yet";
    testing_support::TempDir dir;
    const auto r = host_test::run(
        {"--headless", "--camera", "test", "--scenario", std::string(ORMALINE_SOURCE_DIR) + "/" + GetParam().file,
         "--data-dir", dir.file("data"), "--gallery-dir", dir.file("gallery"), "--out", dir.file("out"), "--screen",
         GetParam().screen, "--free-mb", "4000"},
        host_test::NO_DISPLAY, dir.file("output.txt"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, HudRoad,
    ::testing::Values(
        Road{"OnePhotoFromShutterToRestore", "tests/host_e2e/scenarios/photo_road.json", false},
        Road{"APhotoFartherThan20MetresIsLeftOut", "tests/host_e2e/scenarios/photo_far_after_moving.json", false},
        Road{"ScreenshotAndRecordingLandInTheAlbum", "tests/host_e2e/scenarios/screenshot_and_recording.json", false},
        Road{"PreviewStarsBrowsesAndDeletes", "tests/host_e2e/scenarios/preview_actions.json", true},
        Road{"APhotoReAimedWithTheCompassKeepsItsNewPlace", "tests/host_e2e/scenarios/reaim_photo.json", false},
        Road{"TheCaptureAndPreviewButtonsSaveDiscardLightAndDelete", "tests/host_e2e/scenarios/capture_buttons.json",
             true},
        Road{"APhoneTurnedWhileRecordingTurnsTheScreenOnceTheRecordingStops",
             "tests/host_e2e/scenarios/turned_while_recording.json", false},
        Road{"TheAgreementTurnsToPortraitAndTheHudBackToTheHeldPhone",
             "tests/host_e2e/scenarios/agreement_held_sideways.json", false, "960x540"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A picture imported from the gallery has a date of its own (the day it was pinned): in the
// preview its day wheel steps it one day back (or on, on the first of a month), and the record
// keeps the new date. The expected date is today's, worked out here, so the scenario is written
// by the test. The drag is 50 pixels: 100 units of the canvas at this half-size screen, one step.
TEST(HudPreview, AnImportedPictureIsReDatedByItsDayWheel) {
    if (!host_test::screenBuilt("ScreenGameplay") || !host_test::screenBuilt("ScreenImagePreview"))
        GTEST_SKIP() << "the HUD's and the preview's templates are not in resources/Screens yet";
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    const bool back = today.tm_mday > 1;  // dragging up brings the earlier day
    std::tm expected = today;
    expected.tm_mday += back ? -1 : 1;
    expected.tm_hour = 12;  // clear of daylight-saving edges
    std::mktime(&expected);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &expected);

    testing_support::TempDir dir;
    dir.write("s.json", std::string(R"({"steps": [
        {"fix": {"lat": 51.5007, "lon": -0.1246}},
        {"until": {"active": "TrayEULA"}, "timeout": 30},
        {"tap": "@acceptAgreement"},
        {"until": {"screen": "Screens/ScreenGameplay"}, "timeout": 10},
        {"wait": 1.5}, {"tap": [270, 600]}, {"wait": 0.5},
        {"drag": {"from": [480, 200], "to": [60, 200], "seconds": 0.3}},
        {"until": {"active": "ExternalSelectButton"}, "timeout": 5},
        {"wait": 1.5}, {"tap": [270, 600]}, {"wait": 0.8},
        {"pick": ")") + ORMALINE_TEST_DATA +
                            R"(/coffee.png"},
        {"tap": "@onExternalButtonPushed"},
        {"until": {"active": "ExternalUploadButtons"}, "timeout": 5},
        {"tap": "ButtonUploadTwo"},
        {"until": {"photos": 1}, "timeout": 5},
        {"until": {"shown": 1}, "timeout": 5},
        {"wait": 1.5},
        {"tap": [270, 480]}, {"wait": 0.8}, {"tap": [270, 480]}, {"wait": 0.5}, {"tap": [270, 480]},
        {"until": {"screen": "Screens/ScreenImagePreview"}, "timeout": 5},
        {"wait": 1}, {"tap": [270, 200]}, {"wait": 0.6},
        {"drag": {"from": "DayCollider", "by": [0, )" +
                            std::string(back ? "50" : "-50") + R"(], "seconds": 0.4}},
        {"wait": 0.5},
        {"expect": {"record": {"index": 0, "date": ")" +
                            date + R"("}}},
        {"tap": "@onQuitButton"},
        {"until": {"screen": "Screens/ScreenGameplay"}, "timeout": 5},
        {"restart": true},
        {"until": {"screen": "Screens/ScreenGameplay"}, "timeout": 30},
        {"expect": {"record": {"index": 0, "date": ")" +
                            date + R"("}}}]})");
    const auto r = host_test::run(
        {"--headless", "--camera", "test", "--scenario", dir.file("s.json"), "--data-dir", dir.file("data"),
         "--gallery-dir", dir.file("gallery"), "--out", dir.file("out"), "--screen", "540x960"},
        host_test::NO_DISPLAY, dir.file("output.txt"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
