// Meshes and materials as they appear on screen, texture changes reaching the GPU, and the
// renderer components built from templates.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "RenderFixture.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Templates.h"
#include "engine/render/BuiltinMeshes.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/Gl.h"
#include "engine/render/TextureAssets.h"

namespace render_test {
namespace {

// Which local points of each mesh (in its plane, facing the camera) are covered.
struct CoverageCase {
    MeshKind kind;
    // The mesh stands unmoved and unscaled at the origin, so its local points are also world
    // points and can be projected as they are.
    glm::vec3 point;
    bool covered;
};

std::string coverageName(const ::testing::TestParamInfo<CoverageCase>& info) {
    // Indexed by the enum value, so the order must follow MeshKind. The case index at the end
    // keeps the names unique, as gtest requires, when one kind has several covered points.
    static const char* names[] = {"Quad", "TwoSidedQuad", "Disc", "Ring", "Cube"};
    return std::string(names[static_cast<int>(info.param.kind)]) + (info.param.covered ? "Covers" : "Leaves") +
           std::to_string(info.index);
}

class MeshCoverage : public HeadlessRender, public ::testing::WithParamInterface<CoverageCase> {};

TEST_P(MeshCoverage, DrawsItsShape) {
    Camera* camera = makeCamera("Main Camera", {0, 0, -2})->getComponent<Camera>();
    MeshRenderer* r = makeMesh("mesh", GetParam().kind, {0, 0, 0}, {1, 1, 1, 1});
    r->innerRadius(0.3f);
    testing_support::runFrame();
    const glm::vec3 p = camera->worldToScreenPoint(GetParam().point);
    const Color32 c = screenPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    // The mesh is white and the background about 26, so a red above 200 means covered.
    EXPECT_EQ(c.r > 200, GetParam().covered) << "point " << GetParam().point.x << ", " << GetParam().point.y;
}

// Disc and ring end at radius 0.5: (0.42, 0.42) is 0.59 from the centre and so outside, though a
// quad would cover it. In the ring, (0.2, 0.1) is 0.22 out and falls in the hole of radius 0.3,
// while 0.4 is on the band. The cube points lie on the face at z = -0.5, the one nearest the
// camera, since points at z = 0 would project to other places than the visible edge.
INSTANTIATE_TEST_SUITE_P(
    Shapes, MeshCoverage,
    ::testing::Values(
        CoverageCase{MeshKind::Quad, {0, 0, 0}, true}, CoverageCase{MeshKind::Quad, {0.45f, 0.45f, 0}, true},
        CoverageCase{MeshKind::Quad, {0.55f, 0, 0}, false}, CoverageCase{MeshKind::Disc, {0, 0, 0}, true},
        CoverageCase{MeshKind::Disc, {0.45f, 0, 0}, true}, CoverageCase{MeshKind::Disc, {0.42f, 0.42f, 0}, false},
        CoverageCase{MeshKind::Ring, {0, 0, 0}, false}, CoverageCase{MeshKind::Ring, {0.2f, 0.1f, 0}, false},
        CoverageCase{MeshKind::Ring, {0, 0.4f, 0}, true}, CoverageCase{MeshKind::Ring, {0.42f, 0.42f, 0}, false},
        CoverageCase{MeshKind::Cube, {0, 0, -0.5f}, true}, CoverageCase{MeshKind::Cube, {0.45f, -0.45f, -0.5f}, true},
        CoverageCase{MeshKind::Cube, {0.6f, 0, -0.5f}, false}),
    coverageName);

// Seen from in front or from behind (camera at +Z looking back), with the uv grid whose red
// grows with u: is it drawn, and does red grow to the right or to the left of the screen?
struct SideCase {
    MeshKind kind;
    bool fromBehind;
    bool visible;
    bool redGrowsRight;
};

class QuadSides : public HeadlessRender, public ::testing::WithParamInterface<SideCase> {};

TEST_P(QuadSides, ShowTheRightFaces) {
    SceneObject* o = makeCamera("Main Camera", {0, 0, GetParam().fromBehind ? 1.2f : -1.2f});
    // An unturned camera looks along +Z, so one standing at +Z needs half a turn to face the mesh.
    if (GetParam().fromBehind) o->transform().localEulerAngles({0, 180, 0});
    makeMesh("picture", GetParam().kind, {0, 0, 0}, glm::vec4(1), MaterialKind::Opaque, TextureAssets::uvGrid(64));
    testing_support::runFrame();
    auto frame = readScreen();
    const Color32 left = frame->getPixel32(W / 2 - 20, H / 2 + 5), right = frame->getPixel32(W / 2 + 20, H / 2 + 5);
    // The default background of 0.1 comes out near 26 in each channel; a left pixel within 10 of
    // that counts as not drawn.
    const bool drawn = channelDistance(left, rgba(26, 26, 26)) > 10;
    EXPECT_EQ(drawn, GetParam().visible);
    // Direction has no meaning for a face that is not drawn, so redGrowsRight is ignored in that
    // case.
    if (GetParam().visible) {
        EXPECT_EQ(right.r > left.r, GetParam().redGrowsRight);
    }
}

// From behind, the right of the screen is world -X, so u, and red with it, grows to the left. A
// Quad is culled from that side, while a TwoSidedQuad shows its picture mirrored.
INSTANTIATE_TEST_SUITE_P(Faces, QuadSides,
                         ::testing::Values(SideCase{MeshKind::Quad, false, true, true},
                                           SideCase{MeshKind::Quad, true, false, false},
                                           SideCase{MeshKind::TwoSidedQuad, false, true, true},
                                           SideCase{MeshKind::TwoSidedQuad, true, true, false}),
                         [](const auto& info) {
                             return std::string(info.param.kind == MeshKind::Quad ? "Quad" : "TwoSidedQuad") +
                                    (info.param.fromBehind ? "FromBehind" : "FromTheFront");
                         });

TEST_F(HeadlessRender, MirroredObjectsStayVisible) {
    makeCamera("Main Camera", {0, 0, -2});
    // A negative scale on one axis reverses the winding on screen. As a Quad is not drawn from its
    // back, the renderer has to allow for this or the mesh would vanish.
    makeMesh("mirrored", MeshKind::Quad, {0, 0, 0}, {0, 1, 0, 1})->transform().localScale({-1, 1, 1});
    testing_support::runFrame();
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(rgba(0, 255, 0), 1));
}

TEST(MaterialColors, NamedColoursMultiplyAndDefaultToWhite) {
    Material m;
    EXPECT_FALSE(m.hasColor("_Color"));
    EXPECT_EQ(m.color("Tint"), glm::vec4(1));
    m.color("_Color", {1, 0.5f, 1, 1});
    m.color("Tint", {0.5f, 1, 1, 0.5f});
    EXPECT_TRUE(m.hasColor("Tint"));
    EXPECT_EQ(m.color("_Color"), glm::vec4(1, 0.5f, 1, 1));
    // The named colours multiply channel by channel: red 1 * 0.5, green 0.5 * 1, blue 1 * 1, alpha
    // 1 * 0.5.
    EXPECT_EQ(m.effectiveColor(), glm::vec4(0.5f, 0.5f, 1, 0.5f));
}

TEST_F(HeadlessRender, ColoursTintTexturesAndOpaqueIgnoresAlpha) {
    makeCamera("Main Camera", {0, 0, -2}, {1, 1, 1, 1});
    auto texture = std::make_shared<Texture>(1, 1);
    texture->fill({255, 128, 255, 255});
    MeshRenderer* tinted =
        makeMesh("tinted", MeshKind::Quad, {-0.5f, 0, 0}, {1, 1, 0.5f, 1}, MaterialKind::Opaque, texture);
    // Texture, _Color and Tint multiply: red 255 * 1 * 0.5, green 128 * 1 * 1, blue 255 * 0.5 * 1,
    // so each ends near 128.
    tinted->material()->color("Tint", {0.5f, 1, 1, 1});
    // If alpha counted here, 0.2 of blue over the white background would give (204, 204, 255) and
    // not pure blue.
    makeMesh("faint but opaque", MeshKind::Quad, {0.5f, 0, 0}, {0, 0, 1, 0.2f});
    testing_support::runFrame();
    auto frame = readScreen();
    Camera* camera = Camera::main();
    const glm::vec3 a = camera->worldToScreenPoint({-0.5f, 0, 0}), b = camera->worldToScreenPoint({0.5f, 0, 0});
    EXPECT_THAT(frame->getPixel32(int(a.x), int(a.y)), NearColor(rgba(128, 128, 128), 2));
    EXPECT_THAT(frame->getPixel32(int(b.x), int(b.y)), NearColor(rgba(0, 0, 255), 1));
}

TEST_F(HeadlessRender, ChangedPixelsReachTheNextFrame) {
    makeCamera("Main Camera", {0, 0, -1});
    auto texture = std::make_shared<Texture>(2, 2);
    texture->fill({255, 0, 0, 255});
    makeMesh("screen", MeshKind::Quad, {0, 0, 0}, glm::vec4(1), MaterialKind::Opaque, texture);
    testing_support::runFrame();
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(rgba(255, 0, 0), 1));
    // No apply() here: the change alone has to mark the texture so that the next frame uploads it.
    texture->fill({0, 0, 255, 255});
    testing_support::runFrame();
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(rgba(0, 0, 255), 1));
    // The size changes too, from 2 x 2 to 1 x 1, so refilling a GPU copy of the old size would not
    // be enough.
    texture->reinitialize(1, 1);
    texture->setPixel32(0, 0, {0, 255, 0, 255});
    texture->apply();
    EXPECT_FALSE(texture->gpuDirty()) << "apply uploads at once while a context exists";
    testing_support::runFrame();
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(rgba(0, 255, 0), 1));
}

TEST_F(HeadlessRender, TextureDroppedOnAWorkerThreadIsFreedOnTheMainThread) {
    makeCamera("Main Camera", {0, 0, -1});
    auto texture = std::make_shared<Texture>(4, 4);
    MeshRenderer* r = makeMesh("screen", MeshKind::Quad, {0, 0, 0}, glm::vec4(1), MaterialKind::Opaque, texture);
    testing_support::runFrame();
    const GLuint handle = texture->gpuHandle();
    ASSERT_NE(handle, 0u);
    // The material's reference goes first, so that the one moved into the thread is the last and
    // its reset destroys the texture there.
    r->material()->mainTexture(nullptr);
    // join() waits for the worker, so a handle that is still alive afterwards shows that freeing
    // was put off, not that the thread had yet to run.
    std::thread([t = std::move(texture)]() mutable { t.reset(); }).join();
    EXPECT_TRUE(glIsTexture(handle)) << "a worker thread has no GL context to free it with";
    MainThread::drain();
    EXPECT_FALSE(glIsTexture(handle));
}

// Far away, a fine checker is drawn from its smaller levels: the average grey, not a flicker of
// light and dark texels (and not black, which an incomplete level chain would give).
TEST_F(HeadlessRender, MinifiedTexturesShowTheAverageOfTheirTexels) {
    makeCamera("Main Camera", {0, 0, -12});
    makeMesh("far checker", MeshKind::Quad, {0, 0, 0}, glm::vec4(1), MaterialKind::Opaque,
             TextureAssets::checker(256, 128));
    testing_support::runFrame();
    // Light squares read 230 in the checker of TexturesOutliveTheirContext, 70 above the 160
    // wanted here, so a lone light texel cannot pass within 12. Several places are sampled because
    // one could match by chance.
    for (glm::ivec2 at : {glm::ivec2(W / 2, H / 2), glm::ivec2(W / 2 - 3, H / 2 + 2), glm::ivec2(W / 2 + 2, H / 2 - 3)})
        EXPECT_THAT(screenPixel(at.x, at.y), NearColor(rgba(160, 160, 160), 12)) << at.x << ", " << at.y;
}

TEST_F(HeadlessRender, TexturesOutliveTheirContext) {
    auto texture = TextureAssets::checker(8, 2);
    texture->linearFilter = false;
    makeCamera("Main Camera", {0, 0, -1});
    makeMesh("screen", MeshKind::Quad, {0, 0, 0}, glm::vec4(1), MaterialKind::Opaque, texture);
    testing_support::runFrame();
    EXPECT_NE(texture->gpuHandle(), 0u);
    gpu.reset();
    EXPECT_EQ(texture->gpuHandle(), 0u) << "handles of a context that is gone are not used";
    testing_support::runFrame();  // no context: nothing draws, nothing breaks
    // The new context holds none of the old textures, so the picture can come back only if the
    // pixels kept in memory are uploaded once more.
    gpu = GpuContext::createHeadless(W, H);
    ASSERT_TRUE(gpu);
    testing_support::runFrame();
    // Slightly off the centre, where squares of the checker meet, so that the sample lies within
    // one square.
    EXPECT_THAT(screenPixel(W / 2 + 3, H / 2 + 3), NearColor(rgba(230, 230, 230), 2));
}

TEST(RendererTemplates, ComponentsReadTheirFields) {
    auto log = CaptureLogSink::attach();
    const auto description = nlohmann::json::parse(R"({
        "name": "Main Camera", "components": [
            {"type": "Camera", "depth": 2, "clearFlags": "DepthOnly", "backgroundColor": [0, 0.5, 1],
             "cullingMask": 6, "orthographic": true, "orthographicSize": 3, "fieldOfView": 40,
             "nearClip": 0.05, "farClip": 50, "main": true},
            {"type": "CameraBackground", "texture": "builtin:checker"}],
        "children": [
            {"name": "ring", "components": [{"type": "MeshRenderer", "mesh": "Ring", "innerRadius": 0.9,
              "material": "Transparent", "texture": "builtin:uvgrid", "color": [1, 0, 0, 0.5],
              "colors": {"Tint": [0, 1, 0]}}]},
            {"name": "odd", "components": [{"type": "MeshRenderer", "mesh": "Teapot", "color": "red",
              "texture": "Textures/none.png"}]}]})");
    SceneObject* root = Templates::build(description);
    ASSERT_NE(root, nullptr);
    Camera* c = root->getComponent<Camera>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->depth(), 2);
    EXPECT_EQ(c->clearFlags(), CameraClearFlags::DepthOnly);
    // Three numbers in the template are enough: the missing alpha becomes 1, as it does for Tint
    // below.
    EXPECT_EQ(c->backgroundColor(), glm::vec4(0, 0.5f, 1, 1));
    EXPECT_EQ(c->cullingMask(), 6u);
    EXPECT_TRUE(c->orthographic());
    EXPECT_EQ(c->orthographicSize(), 3);
    EXPECT_EQ(c->fieldOfView(), 40);
    EXPECT_FLOAT_EQ(c->nearClip(), 0.05f);
    EXPECT_EQ(c->farClip(), 50);
    EXPECT_TRUE(c->mainCamera());
    ASSERT_NE(root->getComponent<CameraBackground>(), nullptr);
    EXPECT_EQ(root->getComponent<CameraBackground>()->texture()->name, "checker");

    MeshRenderer* ring = root->findPath("ring")->getComponent<MeshRenderer>();
    EXPECT_EQ(ring->mesh(), MeshKind::Ring);
    EXPECT_EQ(ring->innerRadius(), 0.5f) << "clamped to the outer radius";
    EXPECT_EQ(ring->material()->kind(), MaterialKind::Transparent);
    EXPECT_EQ(ring->material()->color("_Color"), glm::vec4(1, 0, 0, 0.5f));
    EXPECT_EQ(ring->material()->color("Tint"), glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(ring->material()->mainTexture()->name, "uvgrid");

    MeshRenderer* odd = root->findPath("odd")->getComponent<MeshRenderer>();
    // Bad fields do not stop the build: the mesh falls back to Quad, the colour, given as a string
    // and not as numbers, stays white, and the log names the mesh and the texture.
    EXPECT_EQ(odd->mesh(), MeshKind::Quad);
    EXPECT_EQ(odd->material()->color("_Color"), glm::vec4(1));
    EXPECT_TRUE(log->contains("unknown mesh \"Teapot\""));
    EXPECT_TRUE(log->contains("Textures/none.png"));
}

// Front faces wind clockwise seen from the front: cross(b - a, c - a) points out of the face.
TEST(MeshGeometry, FacesPointOutwardsAndUvsStayInside) {
    for (MeshKind kind : {MeshKind::Quad, MeshKind::TwoSidedQuad, MeshKind::Disc, MeshKind::Ring, MeshKind::Cube}) {
        const MeshGeometry g = buildMeshGeometry(kind, 0.3f);
        ASSERT_EQ(g.indices.size() % 3, 0u);
        auto at = [&](uint16_t i) {
            // Vertices are a flat list of five floats each, x, y, z, u, v, so vertex 2 starts at
            // float 10.
            return glm::vec3(g.vertices[i * 5u], g.vertices[i * 5u + 1], g.vertices[i * 5u + 2]);
        };
        int towardsFront = 0, towardsBack = 0;
        for (size_t t = 0; t < g.indices.size(); t += 3) {
            const glm::vec3 a = at(g.indices[t]), b = at(g.indices[t + 1]), c = at(g.indices[t + 2]);
            // For the corners (-0.5, -0.5), (-0.5, 0.5), (0.5, 0.5) in the plane z = 0 this points
            // along (0, 0, -1), towards a viewer at -Z. A length of 0 would mean that the corners
            // lie on one line.
            const glm::vec3 n = glm::cross(b - a, c - a);
            ASSERT_GT(glm::length(n), 0) << "degenerate triangle";
            if (kind == MeshKind::Cube) {
                // The cube is centred on the origin, so the middle of a triangle, taken as a
                // vector, points outwards and must agree with the normal.
                EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f), 0) << "cube face turned inwards";
            } else {
                (n.z < 0 ? towardsFront : towardsBack)++;
            }
        }
        for (size_t v = 0; v < g.vertices.size(); v += 5) {
            EXPECT_GE(g.vertices[v + 3], 0);
            EXPECT_LE(g.vertices[v + 3], 1);
            EXPECT_GE(g.vertices[v + 4], 0);
            EXPECT_LE(g.vertices[v + 4], 1);
        }
        // Two triangles for each side. The other flat shapes must have none turned to the back.
        if (kind == MeshKind::TwoSidedQuad) {
            EXPECT_EQ(towardsFront, 2);
            EXPECT_EQ(towardsBack, 2);
        } else if (kind != MeshKind::Cube) {
            EXPECT_GT(towardsFront, 0);
            EXPECT_EQ(towardsBack, 0);
        }
    }
}

}  // namespace
}  // namespace render_test
