// The README's demo (demo/demo.json), played by the built program at the size it was written for:
// every step passes and every screenshot it promises is written. The screenshots are kept beside
// the program (demo-screenshots/ in the build folder): the web host's test compares its own with them. It draws 1080 x 1920 frames in
// software and records a video, so it runs alone (about 45 s on two cores; beside other tests
// that draw, several times that).
#include <gtest/gtest.h>

#include <filesystem>

#include "support/HostRun.h"
#include "support/TempDir.h"

namespace {

TEST(Demo, PlaysThroughAndWritesItsScreenshots) {
    testing_support::TempDir dir;
    const auto r =
        host_test::run({"--headless", "--scenario", std::string(ORMALINE_SOURCE_DIR) + "/demo/demo.json", "--data-dir",
                        dir.file("data"), "--gallery-dir", dir.file("gallery"), "--out", dir.file("out"), "--screen",
                        "1080x1920", "--free-mb", "4000"},
                       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, dir.file("output.txt"), std::chrono::seconds(280));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* shot : {"01-agreement.png", "04-pinned.png", "06-map.png", "08-preview.png", "10-restored.png"})
        EXPECT_TRUE(std::filesystem::exists(dir.file("out") + "/" + shot)) << shot;

    const std::filesystem::path kept = std::filesystem::path(ORMALINE_BINARY).parent_path().parent_path() / "demo-screenshots";
    std::error_code ec;
    std::filesystem::remove_all(kept, ec);
    std::filesystem::create_directories(kept, ec);
    for (const auto& shot : std::filesystem::directory_iterator(dir.file("out"), ec))
        std::filesystem::copy_file(shot.path(), kept / shot.path().filename(), ec);
}

}  // namespace
