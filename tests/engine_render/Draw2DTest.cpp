// 2D drawing for the UI: order, blending, texture batches, passes and targets.
#include <gmock/gmock.h>

#include "RenderFixture.h"
#include "engine/core/Log.h"
#include "engine/render/Draw2D.h"

namespace render_test {
namespace {

// Corners run from (x0, y0) up the left side, across and down the right. uv is an offset followed
// by a size, so the default covers the whole texture.
void rect(const Texture* t, float x0, float y0, float x1, float y1, glm::vec4 color, glm::vec4 uv = {0, 0, 1, 1}) {
    const glm::vec2 corners[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    Draw2D::quad(t, corners, uv, color);
}

TEST_F(HeadlessRender, QuadsDrawInSubmissionOrderAndBlend) {
    auto halves = std::make_shared<Texture>(2, 1);
    // With filtering on, the two texels would blend where they meet and the left edge of the blue
    // quad would not be pure blue.
    halves->linearFilter = false;
    halves->setPixel32(0, 0, {255, 0, 0, 255});
    halves->setPixel32(1, 0, {0, 0, 255, 255});
    Draw2D::addOverlay([&](int w, int h) {
        EXPECT_EQ(w, W);
        EXPECT_EQ(h, H);
        rect(nullptr, 0, 0, W, H, {1, 0, 0, 1});
        rect(nullptr, 0, 0, W / 2.0f, H, {0, 1, 0, 1});
        rect(nullptr, 0, 0, W, H / 2.0f, {0, 0, 1, 0.5f});
        // The right half of the texture only: blue.
        rect(halves.get(), W - 8, H - 8, W, H, glm::vec4(1), {0.5f, 0, 0.5f, 1});
    });
    testing_support::runFrame();
    auto frame = readScreen();
    EXPECT_THAT(frame->getPixel32(W - 20, H - 20), NearColor(rgba(255, 0, 0), 1));
    EXPECT_THAT(frame->getPixel32(10, H - 20), NearColor(rgba(0, 255, 0), 1));
    // Half-transparent blue over green: each keeps half of 255, about 128. The same blue over the
    // red on the right gives 128, 0, 128.
    EXPECT_THAT(frame->getPixel32(10, 10), NearColor(rgba(0, 128, 128), 2));
    EXPECT_THAT(frame->getPixel32(W - 20, 10), NearColor(rgba(128, 0, 128), 2));
    EXPECT_THAT(frame->getPixel32(W - 3, H - 3), NearColor(rgba(0, 0, 255), 1));
}

TEST_F(HeadlessRender, OverlaysDrawOverTheCamerasAndCanBeRemoved) {
    makeCamera("Main Camera", {0, 0, 0}, {1, 1, 1, 1});
    const int id = Draw2D::addOverlay([](int, int) { rect(nullptr, 0, 0, 10, 10, {0, 0, 0, 1}); });
    testing_support::runFrame();
    EXPECT_THAT(screenPixel(5, 5), NearColor(rgba(0, 0, 0), 0));
    Draw2D::removeOverlay(id);
    testing_support::runFrame();
    // With the overlay gone, the white the camera clears to shows again at the same pixel.
    EXPECT_THAT(screenPixel(5, 5), NearColor(rgba(255, 255, 255), 0));
}

// Sixty widgets: one draw call per run of quads that share a texture.
struct BatchCase {
    // 60 quads in runs of this length: 60 / 10 gives 6 draw calls.
    int runLength;
    int drawCalls;
};

class Batching : public HeadlessRender, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(Batching, SwitchesTexturesOnlyWhenTheyChange) {
    auto a = std::make_shared<Texture>(1, 1), b = std::make_shared<Texture>(1, 1);
    Draw2D::addOverlay([&](int, int) {
        for (int i = 0; i < 60; ++i) {
            // Textures alternate by run: with a length of 10, quads 0 to 9 use a, 10 to 19 use b,
            // and so on. Runs of the same texture that are apart are not merged, as that would
            // change the drawing order.
            const Texture* t = (i / GetParam().runLength) % 2 == 0 ? a.get() : b.get();
            rect(t, static_cast<float>(i), 0, static_cast<float>(i + 1), 1, glm::vec4(1));
        }
    });
    testing_support::runFrame();
    EXPECT_EQ(Draw2D::drawCallsLastFrame(), GetParam().drawCalls);
}

INSTANTIATE_TEST_SUITE_P(Widgets, Batching, ::testing::Values(BatchCase{60, 1}, BatchCase{10, 6}, BatchCase{1, 60}),
                         [](const auto& info) { return "RunsOf" + std::to_string(info.param.runLength); });

TEST_F(HeadlessRender, DrawingIntoATargetAndOutsideAPass) {
    auto log = CaptureLogSink::attach();
    // No pass is open here, so the quad is refused with a log line.
    rect(nullptr, 0, 0, 4, 4, glm::vec4(1));
    EXPECT_TRUE(log->contains("outside a drawing pass"));

    RenderTarget target(20, 10);
    // Clearing first gives the left half, which no quad touches, a known colour to check.
    Graphics::clear(&target, {0, 0, 0, 1});
    Draw2D::begin(&target);
    rect(nullptr, 10, 0, 20, 10, {1, 1, 0, 1});
    // The pass has to end before the target is read back.
    Draw2D::end();
    auto pixels = readTarget(target);
    EXPECT_THAT(pixels->getPixel32(15, 5), NearColor(rgba(255, 255, 0), 0));
    EXPECT_THAT(pixels->getPixel32(5, 5), NearColor(rgba(0, 0, 0), 0));
}

}  // namespace
}  // namespace render_test
