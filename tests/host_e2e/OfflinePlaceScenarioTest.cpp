// With no network and no geocoder, a photo pinned at the Eiffel Tower is named from the offline
// gazetteer, and the preview reads that name. Played by the built program; skipped when setup did
// not fetch the map data or the screens are not built.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/storage/DataFolders.h"
#include "support/HostRun.h"
#include "support/TempDir.h"

TEST(OfflinePlaceScenario, APhotoAtTheEiffelTowerReadsParisInThePreview) {
    const std::string source = ORMALINE_SOURCE_DIR;
    if (!std::filesystem::exists(source + "/resources/Screens/ScreenImagePreview.json"))
        GTEST_SKIP() << "the photo preview's template is not in resources/Screens yet";
    if (!std::filesystem::exists(engine::DataFolders::findResource("Map/places.bin")))
        GTEST_SKIP() << "no offline map data: scripts/setup.sh did not fetch it";
    testing_support::TempDir dir;
    const auto r = host_test::run({"--headless", "--scenario", source + "/tests/host_e2e/scenarios/offline_place_name.json",
                                   "--data-dir", dir.file("data"), "--gallery-dir", dir.file("gallery"), "--out",
                                   dir.file("out"), "--screen", "540x960", "--free-mb", "4000"},
                                  {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                                   {"LC_ALL", "en_US.UTF-8"}},
                                  dir.file("output.txt"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/preview.png")));
}
