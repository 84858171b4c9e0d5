// The window's help panel, in this process with a headless GPU context: F1 shows and hides it,
// Escape or a click closes it without reaching the app underneath, and while it is down only the
// short "F1: help" tag shows, for the first seconds.
#include <gtest/gtest.h>

#include "engine/core/FrameLoop.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"
#include "host/HelpOverlay.cpp"  // NOLINT: the host is a program, not a library
#include "host/OverlayText.cpp"  // NOLINT

namespace {

SDL_Event key(SDL_Keycode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    return e;
}

SDL_Event mouse(Uint32 type, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = button;
    }
    return e;
}

class HelpOverlay : public ::testing::Test {
protected:
    static constexpr int W = 360, H = 640;
    void SetUp() override {
        gpu = engine::GpuContext::createHeadless(W, H);
        ASSERT_TRUE(gpu) << "no headless GPU context";
        host::installHelpOverlay();
    }
    std::unique_ptr<engine::Texture> frame(float dt = 1.0f / 60.0f) {
        engine::Input::beginFrame(dt);
        engine::FrameLoop::tick(dt);
        auto shot = std::make_unique<engine::Texture>(W, H);
        EXPECT_TRUE(engine::Graphics::readPixels(*shot, 0, 0, W, H));
        return shot;
    }
    // Pixels of the panel's amber (title and keys) in the frame.
    static int amberPixels(const engine::Texture& t) {
        int n = 0;
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) {
                const engine::Color32 c = t.getPixel32(x, y);
                n += c.r > 200 && c.g > 120 && c.g < 210 && c.b < 90;
            }
        return n;
    }
    std::unique_ptr<engine::GpuContext> gpu;
};

TEST_F(HelpOverlay, F1ShowsThePanelAndEscapeOrAClickClosesItWithoutReachingTheApp) {
    EXPECT_EQ(amberPixels(*frame()), 0);

    EXPECT_FALSE(host::helpOverlayTakes(mouse(SDL_MOUSEBUTTONDOWN))) << "no panel: clicks are the app's";
    EXPECT_TRUE(host::helpOverlayTakes(key(SDLK_F1)));
    const auto shown = frame();
    EXPECT_GT(amberPixels(*shown), 200) << "title and keys in amber";
    const engine::Color32 backing = shown->getPixel32(W - 3, 3);
    EXPECT_LT(backing.r + backing.g + backing.b, 90) << "the panel covers the app";

    EXPECT_FALSE(host::helpOverlayTakes(key(SDLK_a))) << "other keys still reach the app";
    EXPECT_TRUE(host::helpOverlayTakes(key(SDLK_ESCAPE))) << "Escape closes the panel, not the preview below";
    EXPECT_EQ(amberPixels(*frame()), 0);
    EXPECT_FALSE(host::helpOverlayTakes(key(SDLK_ESCAPE))) << "closed: Escape is the back key again";

    EXPECT_TRUE(host::helpOverlayTakes(key(SDLK_F1)));
    EXPECT_TRUE(host::helpOverlayTakes(mouse(SDL_MOUSEBUTTONDOWN)));
    EXPECT_TRUE(host::helpOverlayTakes(mouse(SDL_MOUSEMOTION))) << "the closing press dragged";
    EXPECT_TRUE(host::helpOverlayTakes(mouse(SDL_MOUSEBUTTONUP))) << "the closing press lifts here, not in the app";
    EXPECT_FALSE(host::helpOverlayTakes(mouse(SDL_MOUSEBUTTONDOWN))) << "the next press is the app's";
    EXPECT_FALSE(host::helpOverlayTakes(mouse(SDL_MOUSEBUTTONUP)));
    EXPECT_EQ(amberPixels(*frame()), 0);

    // A press held while F1 opens the panel drags nothing under it, but its release lifts the
    // app's finger.
    EXPECT_FALSE(host::helpOverlayTakes(mouse(SDL_MOUSEBUTTONDOWN)));
    EXPECT_TRUE(host::helpOverlayTakes(key(SDLK_F1)));
    EXPECT_TRUE(host::helpOverlayTakes(mouse(SDL_MOUSEMOTION)));
    EXPECT_FALSE(host::helpOverlayTakes(mouse(SDL_MOUSEBUTTONUP)));
    EXPECT_TRUE(host::helpOverlayTakes(key(SDLK_F1))) << "F1 again hides it";
    EXPECT_EQ(amberPixels(*frame()), 0);
}

TEST_F(HelpOverlay, TheF1TagShowsInTheTopLeftCornerForTheFirstSecondsOnly) {
    // White text pixels in the top-left corner (the rest of the frame is the cleared screen).
    auto tagText = [](const engine::Texture& t) {
        int n = 0;
        for (int y = H - 40; y < H; ++y)
            for (int x = 0; x < 120; ++x) n += t.getPixel32(x, y).r > 180;
        return n;
    };
    EXPECT_GT(tagText(*frame()), 20);
    for (int i = 0; i < 8; ++i) frame(1.0f);
    EXPECT_EQ(tagText(*frame()), 0) << "the tag has gone";
}

TEST(HelpWords, FollowTheOrientationOfTheControlsEdge) {
    auto keys = [](bool landscape) {
        std::string all;
        for (const host::Control& c : host::windowControls(landscape)) all += c.keys + "|" + c.does + "\n";
        return all;
    };
    const std::string portrait = keys(false), landscape = keys(true);
    EXPECT_NE(portrait.find("Tabs at the bottom"), std::string::npos);
    EXPECT_NE(portrait.find("Swipe left / right|camera"), std::string::npos);
    EXPECT_EQ(portrait.find("Swipe up / down"), std::string::npos);
    EXPECT_NE(landscape.find("Tabs at the right"), std::string::npos);
    EXPECT_NE(landscape.find("Swipe up / down|camera"), std::string::npos)
        << "the mode swipes run along the right edge";
    EXPECT_EQ(landscape.find("Swipe left / right|camera"), std::string::npos);
}

}  // namespace
