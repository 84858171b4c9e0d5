// The loading screen as shipped: its loader, its time-out message, its two layouts and its
// privacy-policy link.
#include <gtest/gtest.h>

#include "app/Deployment.h"
#include "engine/core/Time.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "qz/assets/AssetManager.h"
#include "screens/ScreenLoading.h"
#include "screens_support/ScreenStage.h"

using namespace app_testing;
using testing_support::runFrame;

namespace {

class Loading : public ScreenStage {
protected:
    // Uses EXPECT because an ASSERT can't be used in a function that returns a value. A null
    // screen is therefore still returned to the caller after the failure is recorded.
    ScreenLoading* openLoading() {
        auto* screen = open<ScreenLoading>(Manifest::Screen::ScreenLoading);
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    // Relies on find passing over inactive objects: the message object exists from the start and
    // only becomes active at the time-out.
    static bool timeoutShown() { return engine::SceneObject::find("TimeoutMessage") != nullptr; }
};

}  // namespace

TEST_F(Loading, TheTemplateHasItsPartsAndAtLeastTenLoadedLoaderFrames) {
    ScreenLoading* screen = openLoading();
    ASSERT_GE(screen->loadingSprites.size(), 10u);
    for (const auto& sprite : screen->loadingSprites) EXPECT_NE(sprite, nullptr);
    ASSERT_NE(screen->loader, nullptr);
    ASSERT_NE(screen->background, nullptr);
    // The screen holds its own pointer to the message, so the text can be checked while the object
    // is hidden.
    ASSERT_NE(screen->timeoutMessage, nullptr);
    EXPECT_FALSE(screen->timeoutMessage->text().empty());
    runFrame();
    EXPECT_FALSE(timeoutShown()) << "hidden until the time-out";
}

// The index starts at 0 and goes up by one per step, returning to 0 after the last sprite. With 10
// sprites, step 10 shows index 0 and step 12 shows index 2; the loop runs two steps past the end
// to cover this.
TEST_F(Loading, TheLoaderShowsOneFrameMoreEvery24thOfASecondAndComesRound) {
    ScreenLoading* screen = openLoading();
    const size_t frames = screen->loadingSprites.size();
    ASSERT_GE(frames, 10u);
    for (size_t step = 1; step <= frames + 2; ++step) {
        runFrame(ScreenLoading::FRAME_TIME);
        EXPECT_EQ(screen->frameIndex(), static_cast<int>(step % frames)) << "step " << step;
        EXPECT_EQ(screen->loader->sprite(), screen->loadingSprites[step % frames]) << "step " << step;
    }
    // A frame far longer than 1/24 s is still one loader step.
    for (float slow : {0.09f, 0.5f, 3.0f}) {
        const int before = screen->frameIndex();
        runFrame(slow);
        EXPECT_EQ(screen->frameIndex(), (before + 1) % static_cast<int>(frames)) << slow << " s";
    }
    // Half of 1/24 s twice makes one step.
    const int before = screen->frameIndex();
    // The first half must not move the loader, so the slow frames above can't have left half a
    // step or more waiting. The second half completes the step, which shows that short frames add
    // up.
    runFrame(ScreenLoading::FRAME_TIME / 2);
    EXPECT_EQ(screen->frameIndex(), before);
    runFrame(ScreenLoading::FRAME_TIME / 2);
    EXPECT_EQ(screen->frameIndex(), (before + 1) % static_cast<int>(frames));
}

TEST_F(Loading, TheTimeOutMessageShowsAfterEightSecondsAndStays) {
    openLoading();
    engine::Time::timeScale(0);                                     // unscaled time counts, as while the app is paused
    for (int frame = 0; frame < 470; ++frame) runFrame(1.0f / 60);  // 7.83 s
    EXPECT_FALSE(timeoutShown());
    for (int frame = 0; frame < 12; ++frame) runFrame(1.0f / 60);  // 8.03 s
    EXPECT_TRUE(timeoutShown());
    // Hides the message by hand to tell a screen that shows it in every frame from one that shows
    // it once.
    engine::SceneObject::find("TimeoutMessage")->setActive(false);
    runFrame();
    EXPECT_TRUE(timeoutShown()) << "shown again in every frame from then on";
    // Long frames count at most a tenth of a second each.
    engine::Time::timeScale(1);
}

// Each 2 s frame counts as 0.1 s, so 79 frames make 7.9 s and 81 make 8.1 s. The test doesn't
// check at 80, where the sum lies right on the 8 s limit and float rounding could decide the
// result.
TEST_F(Loading, LongFramesCountATenthEachTowardsTheTimeOut) {
    openLoading();
    for (int frame = 0; frame < 79; ++frame) runFrame(2.0f);
    EXPECT_FALSE(timeoutShown()) << "79 frames of 2 s are 7.9 s of screen time";
    runFrame(2.0f);
    runFrame(2.0f);
    EXPECT_TRUE(timeoutShown());
}

TEST_F(Loading, TurningThePhoneSwapsBackgroundRatioAndLoaderAnchorsAtOnce) {
    ScreenLoading* screen = openLoading();
    runFrame();
    auto* fitter = screen->background->sceneObject().getComponent<engine::AspectRatioFitter>();
    ASSERT_NE(fitter, nullptr);
    struct Layout {
        int width, height;
        const Manifest::Data::SpriteIndex& sprite;
        float ratio;
        glm::vec2 anchorMin, anchorMax;
    };
    // The ratios are width over height: 1080 / 1920 = 0.5625 and 1920 / 1080 = 1.777778.
    const Layout portrait{1080, 1920, Manifest::Sprite::splash_no_logo(), 0.5625f, {0, 0.4374792f}, {1, 0.6755208f}};
    const Layout landscape{1920,      1080,        Manifest::Sprite::splash_landscape_no_logo(),
                           1.777778f, {0, 0.383f}, {1, 0.807f}};
    // Going through both layouts twice covers the change in each direction, including the return
    // to a layout already used.
    for (const Layout* layout : {&portrait, &landscape, &portrait, &landscape}) {
        engine::Screen::size(layout->width, layout->height);
        // Setting the size and sending the event are separate steps, and the screen hears of the
        // turn through the event. No frame runs before the checks, so the handler itself has to do
        // all the work.
        ConstantsEvent::dispatchResolutionChange({float(layout->width), float(layout->height)});
        EXPECT_EQ(screen->background->sprite(), QZ::AssetManager::getSprite(layout->sprite));
        // Without this check, two sprites that both failed to load would compare equal and pass.
        EXPECT_NE(screen->background->sprite(), nullptr);
        EXPECT_FLOAT_EQ(fitter->aspectRatio(), layout->ratio);
        engine::UiRect* loader = screen->loader->uiRect();
        EXPECT_EQ(loader->anchorMin(), layout->anchorMin);
        EXPECT_EQ(loader->anchorMax(), layout->anchorMax);
        // 8 in from the left of the anchors, flush with the other three sides.
        const engine::Rect area = loader->rect();
        const engine::Rect parent = loader->parentRect()->localRect();
        // An anchor is a fraction of the parent, so its position is the parent's origin plus that
        // fraction of its size. With anchorMin.x at 0, the loader's left edge must lie at parent.x
        // + 8.
        EXPECT_NEAR(area.x - (parent.x + parent.width * layout->anchorMin.x), 8, 1e-3);
        EXPECT_NEAR(area.x + area.width, parent.x + parent.width * layout->anchorMax.x, 1e-3);
        EXPECT_NEAR(area.y, parent.y + parent.height * layout->anchorMin.y, 1e-2);
        EXPECT_NEAR(area.y + area.height, parent.y + parent.height * layout->anchorMax.y, 1e-2);
    }
}

TEST_F(Loading, ItStopsListeningForResizesWhenItGoes) {
    // Counts from the number already listening, so other listeners don't affect the result.
    const size_t before = ConstantsEvent::eventResolutionChanged.count();
    openLoading();
    runFrame();
    EXPECT_EQ(ConstantsEvent::eventResolutionChanged.count(), before + 1);
    ScreenManager::closeScreen(Manifest::Screen::ScreenLoading);
    // The listener is expected to be gone only after this frame, at whose end the closed screen is
    // destroyed.
    runFrame();
    EXPECT_EQ(ConstantsEvent::eventResolutionChanged.count(), before);
}

TEST_F(Loading, ThePrivacyLinkOpensTheConfiguredSitesPolicyPage) {
    struct Case {
        const char* site;
        // An empty list means that the press must open nothing.
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"https://ormaline.app", {"https://ormaline.app/privacy-policy"}},  // what a run given no flag has
        {"https://example.org", {"https://example.org/privacy-policy"}},
        {"https://example.org/", {"https://example.org/privacy-policy"}},
        {"javascript:alert(1)", {}},  // refused by the browser service, never opened
    };
    openLoading();
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        // Set while the screen is already open, so the address has to be read at the moment of the
        // press.
        Deployment::privacyUrl(c.site);
        // Removes what the previous case opened, since the same screen and browser fake serve all
        // of them.
        fakes.browser->opened.clear();
        ASSERT_TRUE(press("PrivacyButton"));
        EXPECT_EQ(fakes.browser->opened, c.opened);
    }
}
