// The world as a person sees it, rendered headless: the AR view with the camera feed and the
// saved photos hanging where they were left, and the map with a pin per photo and the user.
#include <gtest/gtest.h>

#include "engine/core/Settings.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "photos/PhotoManager.h"
#include "support/Golden.h"
#include "world_world/WorldFixture.h"

namespace {

const std::string A = "2026-12-24T10:15:001";
const std::string B = "2026-12-24T10:16:002";
const std::string C = "2026-12-24T10:17:003";

std::shared_ptr<engine::Texture> sample(const char* name) {
    auto t = engine::loadImageFile(std::string(ORMALINE_SOURCE_DIR) + "/tests/data/" + name);
    EXPECT_NE(t, nullptr) << name;
    return t;
}

class WorldGolden : public WorldTest {
protected:
    static constexpr int W = 540, H = 960;
    void SetUp() override {
        gpu = engine::GpuContext::createHeadless(W, H);
        ASSERT_TRUE(gpu) << "no headless GPU context";
        engine::Settings::set("random-seed", "20261224");  // pins land where the golden image has them
        WorldTest::SetUp();
        engine::Screen::size(W, H);
        ar->setCameraImage(sample("coffee.png"));
        PhotoManager::SavePhoto(A, sample("chelsea.png"));
        PhotoManager::SavePhoto(B, sample("astronaut.png"));
        PhotoManager::SavePhoto(C, sample("rocket.jpg"));
        // Pinned photos face the camera they were taken with: their +Z points back at it.
        const auto turn = [](float degrees) { return glm::angleAxis(glm::radians(180 + degrees), glm::vec3(0, 1, 0)); };
        addRecord(A, {-0.5f, 0.75f, 3.0f}, turn(-20), 43.1566f, -77.6088f);
        addRecord(B, {0.2f, 0.0f, 2.4f}, turn(10), 43.1568f, -77.6080f);
        addRecord(C, {0.45f, -1.0f, 3.2f}, turn(25), 43.1561f, -77.6093f);
        PlayerData::photos[1]->starred = true;
    }
    std::shared_ptr<engine::Texture> screen() { return testing_support::readScreen(W, H); }
    std::unique_ptr<engine::GpuContext> gpu;
};

}  // namespace

TEST_F(WorldGolden, TheARViewShowsTheFeedWithThePhotosWhereTheyWereLeft) {
    startWorld();
    step(20);
    auto frame = screen();
    EXPECT_TRUE(testing_support::matchesGolden(*frame, "tests/world_golden/golden", "ar_view"));
    // The middle photo covers the point where its centre projects; the corners show the feed.
    const glm::vec2 centre = onScreen({0.2f, 0.0f, 2.4f});
    auto photoPixel = frame->getPixel32(static_cast<int>(centre.x), static_cast<int>(centre.y));
    auto feedPixel = frame->getPixel32(5, 5);
    EXPECT_NE(photoPixel, feedPixel);
}

TEST_F(WorldGolden, TheMapShowsAPinPerPhotoAndTheUser) {
    location->moveTo(43.1565, -77.6086, 30);
    startWorld();
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    location->moveTo(43.15635, -77.60845, 25);  // the user walks on; the circle shows the accuracy
    step(30);
    auto frame = screen();
    EXPECT_TRUE(testing_support::matchesGolden(*frame, "tests/world_golden/golden", "map_view"));
    EXPECT_EQ(world->mapElementCount(), 3u);
}
