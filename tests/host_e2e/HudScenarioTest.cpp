// The roads through the camera HUD and the photo preview, played by the built program: the life of
// one photo from the shutter to its restore after a restart, a photo left behind when the user
// moves away, the preview's star and delete, and screenshots and recordings landing in the album.
// They need the HUD's and the preview's screen templates; without them (a tree where those
// screens are not built yet) they are skipped with the reason.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/HostRun.h"
#include "support/TempDir.h"

namespace {

const std::map<std::string, std::string> NO_DISPLAY = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};

bool screenBuilt(const char* name) {
    return std::filesystem::exists(std::string(ORMALINE_SOURCE_DIR) + "/resources/Screens/" + name + ".json");
}

struct Road {
    const char* name;
    const char* file;  // from the source tree's root
    bool needsPreview;
    const char* screen = "540x960";
};

void PrintTo(const Road& c, std::ostream* os) { *os << c.name; }


class HudRoad : public ::testing::TestWithParam<Road> {};

TEST_P(HudRoad, PlaysThrough) {
    if (!screenBuilt("ScreenGameplay")) GTEST_SKIP() << "the camera HUD's template is not in resources/Screens yet";
    if (GetParam().needsPreview && !screenBuilt("ScreenImagePreview"))
        GTEST_SKIP() << "the photo preview's template is not in resources/Screens yet";
    testing_support::TempDir dir;
    const auto r = host_test::run(
        {"--headless", "--scenario", std::string(ORMALINE_SOURCE_DIR) + "/" + GetParam().file, "--data-dir",
         dir.file("data"), "--gallery-dir", dir.file("gallery"), "--out", dir.file("out"), "--screen", GetParam().screen,
         "--free-mb", "4000"},
        NO_DISPLAY, dir.file("output.txt"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Roads, HudRoad,
                         ::testing::Values(Road{"OnePhotoFromShutterToRestore", "tests/host_e2e/scenarios/photo_road.json", false},
                                           Road{"APhotoFartherThan20MetresIsLeftOut", "tests/host_e2e/scenarios/photo_far_after_moving.json", false},
                                           Road{"ScreenshotAndRecordingLandInTheAlbum", "tests/host_e2e/scenarios/screenshot_and_recording.json", false},
                                           Road{"PreviewStarsBrowsesAndDeletes", "tests/host_e2e/scenarios/preview_actions.json", true},
                                           // The README's demo, at the size it was written for.
                                           Road{"TheDemo", "demo/demo.json", true, "1080x1920"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
