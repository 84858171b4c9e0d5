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

using namespace app_testing;
using testing_support::runFrames;

namespace {

const std::string kGoldenDir = std::string(ORMALINE_SOURCE_DIR) + "/tests/main_golden/golden/";

// Rendering may differ by a rounding step between GPU drivers: every channel within 8 on almost
// every pixel, and the image as a whole within 1 on average.
void compareWithGolden(const engine::Texture& actual, const std::string& name) {
    const std::string path = kGoldenDir + name;
    if (const char* update = std::getenv("ORMALINE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::filesystem::create_directories(kGoldenDir);
        ASSERT_TRUE(engine::saveImageFile(actual, path));
        std::cout << "wrote " << path << "\n";
        return;
    }
    auto golden = engine::loadImageFile(path);
    ASSERT_TRUE(golden) << "no reference image " << path << " (ORMALINE_UPDATE_GOLDEN=1 writes it)";
    ASSERT_EQ(golden->width(), actual.width());
    ASSERT_EQ(golden->height(), actual.height());
    const auto& a = actual.pixels();
    const auto& g = golden->pixels();
    double total = 0;
    size_t outliers = 0;
    for (size_t p = 0; p < a.size(); p += 4) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int d = std::abs(int(a[p + c]) - int(g[p + c]));
            total += d;
            worst = std::max(worst, d);
        }
        outliers += worst > 8;
    }
    const size_t pixelCount = a.size() / 4;
    const double mean = total / double(pixelCount * 3);
    if (mean > 1.0 || outliers > pixelCount / 500) {
        const std::string saved = (std::filesystem::temp_directory_path() / ("actual-" + name)).string();
        engine::saveImageFile(actual, saved);
        ADD_FAILURE() << name << ": mean difference " << mean << ", " << outliers << " pixels off by more than 8; "
                      << "this run's picture is " << saved;
    }
}

enum class Shown { Loading, LoadingTimedOut, Splash, Pause, Intro, IntroDeclined };

struct Case {
    const char* name;
    Shown screen;
    int width, height;
};

class GoldenScreens : public AppTest, public ::testing::WithParamInterface<Case> {
protected:
    std::shared_ptr<engine::Texture> render() {
        const Case& c = GetParam();
        gpu = engine::GpuContext::createHeadless(c.width, c.height);
        if (!gpu) return nullptr;
        engine::Screen::size(c.width, c.height);
        engine::Input::deviceOrientation(c.width > c.height ? engine::DeviceOrientation::LandscapeLeft
                                                            : engine::DeviceOrientation::Portrait);
        startApp();
        runFrames(10);
        switch (c.screen) {
            case Shown::Loading:
                break;
            case Shown::LoadingTimedOut:
                runFrames(8 * 60);  // the AR session never tracks in these runs
                break;
            case Shown::Splash:
                ConstantsEvent::dispatchFlow(FLOW_EVENT::GAMEPLAY_WIN);
                break;
            case Shown::Pause:
                ConstantsEvent::dispatchFlow(FLOW_EVENT::GAMEPLAY_PAUSE);
                break;
            case Shown::Intro:
                if (!reachIntro()) return nullptr;
                break;
            case Shown::IntroDeclined:
                if (!reachIntro()) return nullptr;
                runFrames(10);
                if (!press("ButtonDecline")) return nullptr;
                break;
        }
        runFrames(10);
        auto pixels = std::make_shared<engine::Texture>(c.width, c.height);
        if (!engine::Graphics::readPixels(*pixels, 0, 0, c.width, c.height)) return nullptr;
        return pixels;
    }
    std::unique_ptr<engine::GpuContext> gpu;
};

}  // namespace

TEST_P(GoldenScreens, MatchesItsReferenceImage) {
    auto shot = render();
    ASSERT_TRUE(shot) << "no headless GPU context, or the screen did not come up";
    compareWithGolden(*shot, std::string(GetParam().name) + ".png");
}

INSTANTIATE_TEST_SUITE_P(
    Screens, GoldenScreens,
    ::testing::Values(Case{"loading_portrait", Shown::Loading, 540, 960}, Case{"loading_landscape", Shown::Loading, 960, 540},
                      Case{"loading_timed_out_portrait", Shown::LoadingTimedOut, 540, 960},
                      Case{"splash_portrait", Shown::Splash, 540, 960}, Case{"splash_landscape", Shown::Splash, 960, 540},
                      Case{"pause_portrait", Shown::Pause, 540, 960}, Case{"pause_landscape", Shown::Pause, 960, 540},
                      Case{"intro_portrait", Shown::Intro, 540, 960}, Case{"intro_landscape", Shown::Intro, 960, 540},
                      Case{"intro_declined_portrait", Shown::IntroDeclined, 540, 960}),
    [](const auto& info) { return std::string(info.param.name); });
