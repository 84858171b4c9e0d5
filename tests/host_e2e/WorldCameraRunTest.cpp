// The back camera of a run that names none is the rendered place: a photo pinned in it stays
// where it was put while the phone turns 90 degrees and walks 2 m, held upright and sideways.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/ImageCodec.h"
#include "support/HostRun.h"
#include "support/TempDir.h"

namespace {

float difference(const engine::Texture& a, const engine::Texture& b) {
    float sum = 0;
    int n = 0;
    for (int y = 0; y < a.height(); y += 16)
        for (int x = 0; x < a.width(); x += 16) {
            const glm::vec4 d = glm::abs(a.getPixel(x, y) - b.getPixel(x, y));
            sum += (d.r + d.g + d.b) / 3;
            ++n;
        }
    return sum / n;
}

}  // namespace

TEST(WorldCameraRun, APinnedPhotoStaysPutAsThePhoneTurnsAndWalksInThePlace) {
    if (!std::filesystem::exists(std::string(ORMALINE_SOURCE_DIR) + "/resources/Screens/ScreenGameplay.json"))
        GTEST_SKIP() << "the camera HUD's template is not in resources/Screens yet";
    testing_support::TempDir dir;
    const auto r =
        host_test::run({"--headless", "--scenario",
                        std::string(ORMALINE_SOURCE_DIR) + "/tests/host_e2e/scenarios/world_camera_pinned.json",
                        "--data-dir", dir.file("data"), "--gallery-dir", dir.file("gallery"), "--out", dir.file("out"),
                        "--screen", "1080x1920", "--free-mb", "4000"},
                       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, dir.file("output.txt"), std::chrono::seconds(200));
    ASSERT_EQ(r.exitCode, 0) << r.output;  // the photo's pose is checked by the scenario itself
    EXPECT_NE(r.output.find("Back camera: filming the rendered place"), std::string::npos) << r.output;

    const auto pinned = engine::loadImageFile(dir.file("out/1-pinned.png"));
    const auto turned = engine::loadImageFile(dir.file("out/3-turned-90.png"));
    const auto landscape = engine::loadImageFile(dir.file("out/7-landscape-pinned.png"));
    ASSERT_TRUE(pinned && turned && landscape);
    EXPECT_EQ(landscape->width(), 1920);
    // The place's sky over the walls, not the test scene's colour bars.
    const glm::vec4 sky = pinned->getPixel(540, 1800);
    EXPECT_GT(sky.b, sky.r + 0.2f) << "sky blue at the top of the view";
    EXPECT_GT(difference(*pinned, *turned), 0.1f) << "turning the phone shows another side of the place";
}
