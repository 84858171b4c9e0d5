// The HUD as a person sees it over the live camera image, in each mode and both orientations,
// drawn headless and compared with the reference images in golden/ (ORMALINE_UPDATE_GOLDEN=1
// writes them; look at them before committing).
#include <gtest/gtest.h>

#include "engine/render/GpuContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "hud_gameplay/HudFixture.h"
#include "services/media/linux/FfmpegMp4Recorder.h"
#include "support/Golden.h"

namespace {

// What the user has done: chosen a mode, or taken a photo that is now previewed, or been
// recording for a few seconds.
enum class Shown { Capture, Camera, Map, CapturePreview, Recording, NoStorage, NoticeBox };

struct Case {
    const char* name;
    Shown shown;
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
        // Screen-sized frames: encoded as the app does, not kept by a fake.
        services::Services::bind<services::RecorderFactory>(std::make_shared<services::FfmpegRecorderFactory>());
    }
    std::unique_ptr<engine::GpuContext> gpu;
};

}  // namespace

TEST_P(HudGolden, MatchesItsReferenceImage) {
    openHud();
    switch (GetParam().shown) {
        case Shown::Capture: break;
        case Shown::Camera: ASSERT_TRUE(press("ButtonCameraMode")); break;
        case Shown::Map: ASSERT_TRUE(press("ButtonMapMode")); break;
        case Shown::CapturePreview: ASSERT_TRUE(press("CaptureButton")); break;
        case Shown::Recording:
            ASSERT_TRUE(press("ButtonCameraMode"));
            ASSERT_TRUE(press("RecordButton"));
            break;
        case Shown::NoStorage:
            disk->freeMb = 20;
            ASSERT_TRUE(press("ButtonCameraMode"));
            break;
        case Shown::NoticeBox: PlayerData::eventSaveFailed.raise(); break;
    }
    seconds(2.5f);  // the mode caption has faded; a recording's red dot is lit
    if (GetParam().shown == Shown::CapturePreview) {
        // The preview's notice fades too: what stays is the photo and its three buttons.
        seconds(1.0f);
    }
    auto frame = testing_support::readScreen(width, height);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(testing_support::matchesGolden(*frame, "tests/hud_gameplay/golden", GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Modes, HudGolden,
                         ::testing::Values(Case{"capture_portrait", Shown::Capture, 540, 960},
                                           Case{"capture_landscape", Shown::Capture, 960, 540},
                                           Case{"camera_portrait", Shown::Camera, 540, 960},
                                           Case{"camera_landscape", Shown::Camera, 960, 540},
                                           Case{"map_portrait", Shown::Map, 540, 960},
                                           Case{"map_landscape", Shown::Map, 960, 540},
                                           Case{"capture_preview_portrait", Shown::CapturePreview, 540, 960},
                                           Case{"capture_preview_landscape", Shown::CapturePreview, 960, 540},
                                           Case{"recording_portrait", Shown::Recording, 540, 960},
                                           Case{"recording_landscape", Shown::Recording, 960, 540},
                                           Case{"no_storage_portrait", Shown::NoStorage, 540, 960},
                                           Case{"notice_box_landscape", Shown::NoticeBox, 960, 540}),
                         [](const auto& info) { return std::string(info.param.name); });
