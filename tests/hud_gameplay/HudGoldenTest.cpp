// The HUD as a person sees it over the live camera image, in each mode and both orientations,
// drawn headless and compared with the reference images in golden/ (ORMALINE_UPDATE_GOLDEN=1
// writes them; look at them before committing).
#include <gtest/gtest.h>

#include "engine/render/GpuContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "engine_render/Golden.h"
#include "hud_gameplay/HudFixture.h"

namespace {

struct Case {
    const char* name;
    HUD_STATE mode;
    int width, height;
};

class HudGolden : public HudTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        width = GetParam().width;
        height = GetParam().height;
        gpu = engine::GpuContext::createHeadless(width, height);
        ASSERT_TRUE(gpu) << "no headless GPU context";
        HudTest::SetUp();
        ar->setCameraImage(engine::loadImageFile(std::string(ORMALINE_TEST_DATA) + "/coffee.png"));
        tutorialsSeen();
    }
    std::unique_ptr<engine::GpuContext> gpu;
};

}  // namespace

TEST_P(HudGolden, MatchesItsReferenceImage) {
    openHud();
    switch (GetParam().mode) {
        case HUD_STATE::VIEW: ASSERT_TRUE(press("ButtonCameraMode")); break;
        case HUD_STATE::MAP: ASSERT_TRUE(press("ButtonMapMode")); break;
        default: break;
    }
    seconds(2.5f);  // the mode caption has faded
    auto frame = std::make_shared<engine::Texture>(width, height);
    ASSERT_TRUE(engine::Graphics::readPixels(*frame, 0, 0, width, height));
    EXPECT_TRUE(render_test::matchesGolden(GetParam().name, *frame, "tests/hud_gameplay/golden"));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, HudGolden,
    ::testing::Values(Case{"capture_portrait", HUD_STATE::CAPTURE, 540, 960}, Case{"capture_landscape", HUD_STATE::CAPTURE, 960, 540},
                      Case{"camera_portrait", HUD_STATE::VIEW, 540, 960}, Case{"camera_landscape", HUD_STATE::VIEW, 960, 540},
                      Case{"map_portrait", HUD_STATE::MAP, 540, 960}, Case{"map_landscape", HUD_STATE::MAP, 960, 540}),
    [](const auto& info) { return std::string(info.param.name); });
