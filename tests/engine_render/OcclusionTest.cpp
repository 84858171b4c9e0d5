// What nearer opaque quads hide is not sent to the GPU; what shows in part, or only lies near
// something hidden, still is, so no pixel of the frame changes.
#include <gmock/gmock.h>

#include <glm/gtc/matrix_transform.hpp>

#include "RenderFixture.h"
#include "engine/render/OcclusionGrid.h"
#include "engine/render/Renderer.h"

using namespace render_test;
using testing_support::runFrame;

namespace {

glm::mat4 placed(glm::vec3 position, glm::vec3 scale) {
    return glm::scale(glm::translate(glm::mat4(1), position), scale);
}

struct Behind {
    const char* what;
    glm::vec3 occluderAt, occluderScale;
    glm::vec3 meshAt, meshScale;
    bool hidden;
};

TEST(OcclusionGrid, AMeshIsHiddenOnlyWhenANearerQuadCoversAllOfIt) {
    // A camera at the origin looking along +Z, 60 degrees high, square, 128 pixels a side.
    const glm::mat4 viewProjection = glm::perspectiveLH_NO(glm::radians(60.0f), 1.0f, 0.3f, 100.0f);
    const Behind cases[] = {
        {"small, right behind a large one", {0, 0, 2}, {2, 2, 1}, {0, 0, 6}, {1, 1, 1}, true},
        {"a cube right behind a large one", {0, 0, 2}, {2, 2, 1}, {0, 0, 8}, {1, 1, 1}, true},
        {"sticking out at one side", {0, 0, 2}, {2, 2, 1}, {3.5f, 0, 6}, {1, 1, 1}, false},
        {"in front of the quad", {0, 0, 6}, {4, 4, 1}, {0, 0, 2}, {0.5f, 0.5f, 1}, false},
        {"touching the quad's plane", {0, 0, 6}, {4, 4, 1}, {0, 0, 6.5f}, {1, 1, 1}, false},
        {"the same size at the same depth", {0, 0, 5}, {1, 1, 1}, {0, 0, 5}, {1, 1, 1}, false},
        {"behind a quad that reaches behind the eye", {0, 0, 0}, {50, 50, 1}, {0, 0, 6}, {1, 1, 1}, false},
        {"behind a quad seen edge on", {0, 0, 2}, {0.0001f, 2, 1}, {0, 0, 6}, {0.01f, 0.01f, 1}, false},
        {"reaching behind the eye itself", {0, 0, 2}, {2, 2, 1}, {0, 0, 1}, {4, 4, 4}, false},
    };
    for (const Behind& c : cases) {
        engine::detail::OcclusionGrid grid;
        grid.reset(128, 128);
        EXPECT_FALSE(grid.hides(viewProjection, placed(c.meshAt, c.meshScale))) << c.what << ": nothing hides yet";
        grid.addQuad(viewProjection, placed(c.occluderAt, c.occluderScale));
        EXPECT_EQ(grid.hides(viewProjection, placed(c.meshAt, c.meshScale)), c.hidden) << c.what;
    }
}

TEST_F(HeadlessRender, WhatANearerOpaquePhotoHidesIsNotDrawnAndWhatPeeksOutIs) {
    makeCamera("cam", {0, 0, -5});
    // A wall of a photo in front; behind it one hidden whole, one whose edge peeks out beside it,
    // and a blended one hidden whole too.
    makeMesh("wall", MeshKind::Quad, {0, 0, 0}, {1, 0, 0, 1})->transform().localScale({2, 2, 1});
    makeMesh("hidden", MeshKind::Quad, {0, 0, 3}, {0, 0, 1, 1});
    makeMesh("hidden glass", MeshKind::Quad, {0, 0.5f, 4}, {0, 1, 1, 0.5f}, MaterialKind::Transparent);
    makeMesh("peeking", MeshKind::Quad, {2.2f, 0, 3}, {0, 1, 0, 1});
    runFrame();
    EXPECT_EQ(Renderer::objectsDrawnLastCamera(), 2) << "the wall and the photo beside it";
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(rgba(255, 0, 0), 2));
    // The peeking photo's right half lies beyond the wall's edge (x = 1 at depth 5 from the eye).
    const auto screen = readScreen();
    bool greenShows = false;
    for (int x = W / 2; x < W; ++x) greenShows |= screen->getPixel32(x, H / 2) == rgba(0, 255, 0);
    EXPECT_TRUE(greenShows) << "what peeks out from behind is still drawn";

    // The wall turned away from the camera hides nothing: it is not drawn, so all behind it shows.
    SceneObject::find("wall")->transform().localRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
    runFrame();
    EXPECT_EQ(Renderer::objectsDrawnLastCamera(), 3);
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(rgba(0, 0, 255), 2));
}

}  // namespace
