// Cameras: clearing, drawing order, layers, projections, targets, on-demand rendering, screen
// points and the main-camera rule.
#include <gmock/gmock.h>

#include "RenderFixture.h"
#include "engine/core/Log.h"

namespace render_test {
namespace {

// Places cameras and plainly coloured meshes, runs a frame and compares the pixels read back, so
// that a camera setting is judged by its effect on the picture. Changes to cameras or meshes show
// only after another runFrame, or after render() for a camera asked directly. W and H are the size
// of the screen drawn to, and pixel rows count from the bottom. The tests of screen points and of
// the main camera draw nothing and check return values instead.
Camera* cameraOf(SceneObject* o) { return o->getComponent<Camera>(); }

TEST_F(HeadlessRender, SolidColorAndSkyboxClears) {
    // The background is given as fractions and read as bytes: 0.2, 0.4 and 0.6 of 255 are 51, 102
    // and 153.
    Camera* camera = cameraOf(makeCamera("Main Camera", {0, 0, 0}, {0.2f, 0.4f, 0.6f, 1}));
    testing_support::runFrame();
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(rgba(51, 102, 153), 1));

    // Looking level, the sky is blue above the horizon and the ground grey below it.
    camera->clearFlags(CameraClearFlags::Skybox);
    testing_support::runFrame();
    const Color32 top = screenPixel(W / 2, H - 2), bottom = screenPixel(W / 2, 1);
    EXPECT_GT(top.b, top.r + 40);
    // Grey is judged by red and blue lying close together, not by an exact shade.
    EXPECT_LT(std::abs(bottom.r - bottom.b), 20);
    EXPECT_NE(top, bottom);
}

// Camera A clears red and draws a blue square at 2 m; camera B, later by depth, draws a green
// square behind it at 4 m. Clearing only depth lets green cover blue; clearing nothing keeps
// blue in front; either way the red around them stays.
struct LaterCameraCase {
    CameraClearFlags flags;
    // The expected colour of the middle pixel, where both squares lie on the line of sight.
    Color32 centre;
};

class LaterCamera : public HeadlessRender, public ::testing::WithParamInterface<LaterCameraCase> {};

TEST_P(LaterCamera, KeepsWhatItsClearFlagsKeep) {
    Camera* a = cameraOf(makeCamera("A", {0, 0, 0}, {1, 0, 0, 1}));
    // Each camera sees one square only: A takes layer 0 with the blue one, B layer 1 with the
    // green one. Were both seen by both, the picture would not show what B's clearing did.
    a->cullingMask(1u << 0);
    Camera* b = cameraOf(makeCamera("B", {0, 0, 0}));
    b->cullingMask(1u << 1);
    b->depth(1);
    b->clearFlags(GetParam().flags);
    makeMesh("blue", MeshKind::Quad, {0, 0, 2}, {0, 0, 1, 1});
    makeMesh("green", MeshKind::Quad, {0, 0, 4}, {0, 1, 0, 1})->sceneObject().layer(1);
    (void)a;
    testing_support::runFrame();
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(GetParam().centre, 1));
    // The corner lies outside both squares, so it shows whether B left A's red background alone.
    EXPECT_THAT(screenPixel(1, 1), NearColor(rgba(255, 0, 0), 1));
}

INSTANTIATE_TEST_SUITE_P(ClearFlags, LaterCamera,
                         ::testing::Values(LaterCameraCase{CameraClearFlags::DepthOnly, rgba(0, 255, 0)},
                                           LaterCameraCase{CameraClearFlags::Nothing, rgba(0, 0, 255)}),
                         [](const auto& info) {
                             // GoogleTest needs a unique name for each case. Any flag other than
                             // DepthOnly is called Nothing here, so a third case needs a name of
                             // its own.
                             return std::string(info.param.flags == CameraClearFlags::DepthOnly ? "DepthOnly"
                                                                                                : "Nothing");
                         });

TEST_F(HeadlessRender, CamerasDrawInDepthOrderNotCreationOrder) {
    // Both cameras clear the whole screen, so the one drawn last decides the colour. The one with
    // the higher depth is created first; in creation order red would win.
    cameraOf(makeCamera("late", {0, 0, 0}, {0, 1, 0, 1}))->depth(5);
    cameraOf(makeCamera("early", {0, 0, 0}, {1, 0, 0, 1}))->depth(-1);
    testing_support::runFrame();
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(rgba(0, 255, 0), 1));
}

TEST_F(HeadlessRender, CullingMaskPicksLayers) {
    Camera* camera = cameraOf(makeCamera("Main Camera", {0, 0, -2}));
    makeMesh("on layer 3", MeshKind::Quad, {0, 0, 0}, {1, 1, 0, 1})->sceneObject().layer(3);
    camera->cullingMask(~(1u << 3));
    testing_support::runFrame();
    // With the quad masked out only the background is left, here the one makeCamera gives when no
    // colour is passed.
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(rgba(26, 26, 26), 1));
    camera->cullingMask(1u << 3);
    testing_support::runFrame();
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(rgba(255, 255, 0), 1));
}

// The height in pixels of the coloured run through the middle column.
int coveredHeight(const Texture& frame) {
    // Counts the pixels whose green is above 200, so the mesh has to be bright green and the
    // background dark.
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
        if (frame.getPixel32(frame.width() / 2, y).g > 200) ++n;
    return n;
}

TEST_F(HeadlessRender, PerspectiveShrinksWithDistanceOrthographicDoesNot) {
    Camera* camera = cameraOf(makeCamera("Main Camera", {0, 0, 0}));
    // The angle is the full vertical one, hence the 30 degrees, its half, in the expected height.
    camera->fieldOfView(60);
    MeshRenderer* quad = makeMesh("unit", MeshKind::Quad, {0, 0, 2}, {0, 1, 0, 1});
    for (float distance : {2.0f, 4.0f}) {
        quad->transform().position({0, 0, distance});
        testing_support::runFrame();
        // At distance d the view is 2 * d * tan(30 degrees) high and the quad is 1 high. At 2 m
        // that is 1 / 2.31, about 43 percent of H, and at 4 m half as much.
        const float expected = H / (2 * distance * std::tan(glm::radians(30.0f)));
        // Two pixels of slack allow for rounding at the quad's two edges.
        EXPECT_NEAR(coveredHeight(*readScreen()), expected, 2) << "at " << distance << " m";
    }
    camera->orthographic(true);
    camera->orthographicSize(1);  // the view is 2 units high: the unit quad fills half of it
    for (float distance : {2.0f, 8.0f}) {
        quad->transform().position({0, 0, distance});
        testing_support::runFrame();
        EXPECT_NEAR(coveredHeight(*readScreen()), H / 2, 1) << "at " << distance << " m";
    }
}

TEST_F(HeadlessRender, CameraWithTargetDrawsThereAndTheTargetServesAsTexture) {
    auto target = std::make_shared<RenderTarget>(64, 32);
    Camera* offscreen = cameraOf(makeCamera("offscreen", {0, 0, 0}, {1, 0, 0, 1}));
    offscreen->targetTexture(target);
    // Draws before the main camera added below, so the target already holds this frame's picture
    // when the quad samples it.
    offscreen->depth(-1);
    // With no layers the target gets just the clear colour. It also keeps the quad that shows the
    // target from being drawn into that same target.
    offscreen->cullingMask(0);
    testing_support::runFrame();
    EXPECT_THAT(readTarget(*target)->getPixel32(10, 10), NearColor(rgba(255, 0, 0), 1));
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(rgba(0, 0, 0), 0));  // nobody drew the screen

    makeCamera("Main Camera", {0, 0, -1});
    makeMesh("screen showing the target", MeshKind::Quad, {0, 0, 0}, glm::vec4(1), MaterialKind::Opaque,
             target->colorTexture());
    testing_support::runFrame();
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(rgba(255, 0, 0), 1));
}

TEST_F(HeadlessRender, RenderOnDemandDrawsADisabledCameraOnlyWhenAsked) {
    auto target = std::make_shared<RenderTarget>(16, 16);
    Camera* camera = cameraOf(makeCamera("capture", {0, 0, 0}, {0, 0, 1, 1}));
    camera->targetTexture(target);
    camera->enabled(false);
    // Draws at once, without a frame and although the camera is disabled.
    camera->render();
    EXPECT_THAT(readTarget(*target)->getPixel32(8, 8), NearColor(rgba(0, 0, 255), 1));
    // White would reach the target if the next frame drew the disabled camera; blue staying there
    // proves that it did not.
    camera->backgroundColor({1, 1, 1, 1});
    testing_support::runFrame();
    EXPECT_THAT(readTarget(*target)->getPixel32(8, 8), NearColor(rgba(0, 0, 255), 1));
}

TEST_F(HeadlessRender, ScreenPointsAndRaysAgree) {
    for (bool ortho : {false, true}) {
        SceneObject* o = makeCamera(ortho ? "ortho" : "perspective", {1, 2, -3});
        // Moved and tilted, so that a conversion ignoring the camera's placement cannot pass.
        o->transform().localEulerAngles({10, 25, 0});
        Camera* camera = cameraOf(o);
        camera->orthographic(ortho);
        const Ray centre = camera->screenPointToRay({W / 2.0f, H / 2.0f});
        // For two unit vectors a dot product of 1 means the same direction.
        EXPECT_NEAR(glm::dot(centre.direction, o->transform().forward()), 1.0f, 1e-4f);
        for (glm::vec2 pixel : {glm::vec2(0, 0), glm::vec2(W, H), glm::vec2(17, 150)}) {
            const Ray ray = camera->screenPointToRay(pixel);
            // Unit length matters to callers, as getPoint(5) is then 5 units along the ray.
            EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-4f);
            // Any point on the ray must project back onto the pixel it came from, in both
            // projections.
            const glm::vec3 back = camera->worldToScreenPoint(ray.getPoint(5));
            EXPECT_NEAR(back.x, pixel.x, 0.01f) << (ortho ? "ortho" : "perspective");
            EXPECT_NEAR(back.y, pixel.y, 0.01f) << (ortho ? "ortho" : "perspective");
            // The third component is a depth: what goes in as 7 must come back as 7 from
            // worldToScreenPoint.
            const glm::vec3 world = camera->screenToWorldPoint({pixel, 7});
            EXPECT_NEAR(camera->worldToScreenPoint(world).z, 7, 1e-3f);
        }
    }
}

TEST_F(HeadlessRender, ProjectedPointIsWhereTheObjectIsDrawn) {
    SceneObject* o = makeCamera("Main Camera", {0.5f, 1, -4});
    o->transform().lookAt({0, 0, 0});
    const glm::vec3 spot(-0.6f, 0.4f, 1);
    // The small cube sits away from the middle of the view, so a mirrored or shifted projection
    // would sample the background.
    MeshRenderer* cube = makeMesh("cube", MeshKind::Cube, spot, {1, 0, 1, 1});
    cube->transform().localScale(glm::vec3(0.2f));
    testing_support::runFrame();
    const glm::vec3 p = cameraOf(o)->worldToScreenPoint(spot);
    // The casts drop the fraction and so pick the pixel that contains the projected point.
    EXPECT_THAT(screenPixel(static_cast<int>(p.x), static_cast<int>(p.y)), NearColor(rgba(255, 0, 255), 1));
}

TEST(CameraMain, FirstEnabledCameraNamedMainOrFlagged) {
    // Needs a scene without a main camera; one still alive from earlier would fail here.
    EXPECT_EQ(Camera::main(), nullptr);
    SceneObject* other = SceneObject::create("Other");
    Camera* plain = other->addComponent<Camera>();
    EXPECT_EQ(Camera::main(), nullptr) << "a camera is not main just by existing";
    SceneObject* named = SceneObject::create("Main Camera");
    Camera* byName = named->addComponent<Camera>();
    EXPECT_EQ(Camera::main(), byName);
    // The flagged camera was created before the named one, so it now comes first.
    plain->mainCamera(true);
    EXPECT_EQ(Camera::main(), plain) << "the first in creation order wins";
    // A disabled camera is passed over even while flagged, and the named one takes over again.
    plain->enabled(false);
    EXPECT_EQ(Camera::main(), byName);
    // An inactive object takes its camera out too. With the flagged one still disabled, none is
    // left.
    named->setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace render_test
