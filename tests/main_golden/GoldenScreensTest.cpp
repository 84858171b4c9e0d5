// The four simple screens as the app shows them (with the loading screen's time-out
// message and the agreement's declined panel), drawn headless in portrait and in landscape and
// compared with the reference images in golden/. ORMALINE_UPDATE_GOLDEN=1 writes the references
// instead; look at them before committing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "engine/render/GpuContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "screens_support/AppFixture.h"
#include "support/Golden.h"

using namespace app_testing;
using testing_support::runFrames;

namespace {

// Every channel within 8 on all but 0.2 % of the pixels, within 1 on average.
void compareWithGolden(const engine::Texture& actual, const std::string& name) {
    // The caller passes a name with its extension, and the last four characters are cut off here:
    // "pause_portrait.png" becomes "pause_portrait". A name must therefore end in an extension of
    // that length.
    EXPECT_TRUE(testing_support::matchesGolden(actual, "tests/main_golden/golden", name.substr(0, name.size() - 4),
                                               {1.0, 8, 0.002}));
}

enum class Shown { Loading, LoadingTimedOut, Splash, Pause, Intro, IntroDeclined };

struct Case {
    const char* name;
    Shown screen;
    int width, height;
};

class GoldenScreens : public AppTest, public ::testing::WithParamInterface<Case> {
protected:
    // Brings the app to the state the case asks for and reads the screen back. A null result means
    // that there was no GPU context, the intro was not reached or the decline button could not be
    // pressed; the test reports them all with one message.
    std::shared_ptr<engine::Texture> render() {
        const Case& c = GetParam();
        gpu = engine::GpuContext::createHeadless(c.width, c.height);
        if (!gpu) return nullptr;
        // Size and orientation are set before the app starts, so its first layout already has the
        // case's shape: 960 by 540 counts as landscape, 540 by 960 as portrait.
        engine::Screen::size(c.width, c.height);
        engine::Input::deviceOrientation(c.width > c.height ? engine::DeviceOrientation::LandscapeLeft
                                                            : engine::DeviceOrientation::Portrait);
        startApp();
        runFrames(10);
        switch (c.screen) {
            case Shown::Loading: break;
            case Shown::LoadingTimedOut:
                // 480 frames, eight seconds at 60 frames a second, on top of the ten already run.
                runFrames(8 * 60);  // the AR session never tracks in these runs
                break;
            case Shown::Splash: ConstantsEvent::dispatchFlow(FLOW_EVENT::GAMEPLAY_WIN); break;
            case Shown::Pause: ConstantsEvent::dispatchFlow(FLOW_EVENT::GAMEPLAY_PAUSE); break;
            case Shown::Intro:
                if (!reachIntro()) return nullptr;
                break;
            case Shown::IntroDeclined:
                if (!reachIntro()) return nullptr;
                runFrames(10);
                if (!press("ButtonDecline")) return nullptr;
                break;
        }
        // The switch may have only just dispatched an event or pressed a button; these frames let
        // the resulting screen be built and drawn before the pixels are read.
        runFrames(10);
        return testing_support::readScreen(c.width, c.height);
    }
    // Held by the fixture and not by render(), so the context outlives that call and still exists
    // during TearDown.
    std::unique_ptr<engine::GpuContext> gpu;
};

}  // namespace

TEST_P(GoldenScreens, MatchesItsReferenceImage) {
    auto shot = render();
    ASSERT_TRUE(shot) << "no headless GPU context, or the screen did not come up";
    compareWithGolden(*shot, std::string(GetParam().name) + ".png");
}

// Each name is both the test's suffix and the reference image's file name, so it must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Screens, GoldenScreens,
                         ::testing::Values(Case{"loading_portrait", Shown::Loading, 540, 960},
                                           Case{"loading_landscape", Shown::Loading, 960, 540},
                                           Case{"loading_timed_out_portrait", Shown::LoadingTimedOut, 540, 960},
                                           Case{"splash_portrait", Shown::Splash, 540, 960},
                                           Case{"splash_landscape", Shown::Splash, 960, 540},
                                           Case{"pause_portrait", Shown::Pause, 540, 960},
                                           Case{"pause_landscape", Shown::Pause, 960, 540},
                                           Case{"intro_portrait", Shown::Intro, 540, 960},
                                           Case{"intro_landscape", Shown::Intro, 960, 540},
                                           Case{"intro_declined_portrait", Shown::IntroDeclined, 540, 960}),
                         [](const auto& info) { return std::string(info.param.name); });
