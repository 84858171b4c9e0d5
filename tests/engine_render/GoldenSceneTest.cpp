// Small scenes rendered headless and compared with committed reference images, plus checks of
// the same frames that do not depend on the references.
#include <gmock/gmock.h>

#include "Golden.h"
#include "RenderFixture.h"
#include "engine/render/TextureAssets.h"

namespace render_test {
namespace {

using ::testing::Not;

glm::ivec2 pixelOf(const Camera& camera, glm::vec3 world) {
    const glm::vec3 p = camera.worldToScreenPoint(world);
    return {static_cast<int>(p.x), static_cast<int>(p.y)};
}

TEST_F(HeadlessRender, GoldenTexturedQuadInPerspective) {
    auto* cameraObject = makeCamera("Main Camera", {0, 0, -2.2f}, {0.12f, 0.12f, 0.15f, 1});
    auto picture = TextureAssets::uvGrid(128);
    MeshRenderer* quad = makeMesh("Picture", MeshKind::Quad, {0, 0, 0}, glm::vec4(1), MaterialKind::Opaque, picture);
    quad->transform().localEulerAngles({15, 35, 0});
    quad->transform().localScale({1.4f, 1.4f, 1});
    testing_support::runFrame();
    auto frame = readScreen();
    EXPECT_TRUE(matchesGolden("textured_quad_perspective", *frame));

    // Texels land where the camera projects their place on the quad: no flip, no stretch.
    const Camera& camera = *cameraObject->getComponent<Camera>();
    for (glm::vec2 uv :
         {glm::vec2(0.19f, 0.19f), glm::vec2(0.81f, 0.31f), glm::vec2(0.3f, 0.8f), glm::vec2(0.7f, 0.7f)}) {
        const glm::vec3 world = quad->transform().transformPoint({uv.x - 0.5f, uv.y - 0.5f, 0});
        const glm::ivec2 at = pixelOf(camera, world);
        const Color32 expected = picture->getPixel32(static_cast<int>(uv.x * 128), static_cast<int>(uv.y * 128));
        EXPECT_THAT(frame->getPixel32(at.x, at.y), NearColor(expected, 16)) << "uv " << uv.x << ", " << uv.y;
    }
    // Outside the quad only the background shows.
    EXPECT_THAT(frame->getPixel32(2, 2), NearColor(rgba(31, 31, 38), 2));
}

TEST_F(HeadlessRender, GoldenAlphaBlendingOrder) {
    auto* cameraObject = makeCamera("Main Camera", {0, 0, -3}, {1, 1, 1, 1});
    // Made nearest first, so only sorting gets the blending right.
    makeMesh("Red", MeshKind::Quad, {-0.3f, 0, 0}, {1, 0, 0, 0.5f}, MaterialKind::Transparent)
        ->transform()
        .localScale({1.2f, 1.2f, 1});
    makeMesh("Green", MeshKind::Quad, {0, 0, 1}, {0, 1, 0, 0.5f}, MaterialKind::Transparent)
        ->transform()
        .localScale({1.2f, 1.2f, 1});
    makeMesh("Blue", MeshKind::Quad, {0.3f, 0, 2}, {0, 0, 1, 0.5f}, MaterialKind::Transparent)
        ->transform()
        .localScale({1.2f, 1.2f, 1});
    // An opaque square between green and blue hides blue where it stands.
    makeMesh("Yellow", MeshKind::Quad, {0, -0.5f, 1.5f}, {1, 1, 0, 1})->transform().localScale({0.4f, 0.4f, 1});
    testing_support::runFrame();
    auto frame = readScreen();
    EXPECT_TRUE(matchesGolden("alpha_blending_order", *frame));

    const Camera& camera = *cameraObject->getComponent<Camera>();
    // Blue over white, green over that, red over everything: (0.625, 0.375, 0.25).
    const glm::ivec2 all = pixelOf(camera, {0, 0.2f, 0});
    EXPECT_THAT(frame->getPixel32(all.x, all.y), NearColor(rgba(159, 96, 64), 3));
    // Where the opaque square is, blue is hidden: green over yellow, red over that.
    const glm::ivec2 overYellow = pixelOf(camera, {0, -0.5f, 1.5f});
    EXPECT_THAT(frame->getPixel32(overYellow.x, overYellow.y), NearColor(rgba(191, 128, 0), 3));
    // Only blue: blue over white.
    const glm::ivec2 blueOnly = pixelOf(camera, {0.8f, 0.3f, 2});
    EXPECT_THAT(frame->getPixel32(blueOnly.x, blueOnly.y), NearColor(rgba(128, 128, 255), 3));
}

}  // namespace
}  // namespace render_test
