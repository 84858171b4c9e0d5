// What a frame spends on what it cannot show: meshes outside every view are not drawn, and a
// texture that only needs drawing lets its CPU pixels go once they are on the GPU.
#include <gmock/gmock.h>

#include <glm/gtc/matrix_transform.hpp>

#include "RenderFixture.h"
#include "engine/render/Renderer.h"

using namespace render_test;
using testing_support::runFrame;

namespace {

struct PlacedMesh {
    const char* what;
    glm::vec3 position;
    float scale;
    bool outside;
};

TEST(ViewCulling, AMeshIsLeftOutOnlyWhenItsBoundsMissTheView) {
    // A camera at the origin looking along +Z, 60 degrees high, square, seeing 0.3 to 100 away.
    const glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(60.0f), 1.0f, 0.3f, 100.0f);
    const PlacedMesh cases[] = {
        {"straight ahead", {0, 0, 5}, 1, false},        {"behind the camera", {0, 0, -5}, 1, true},
        {"far off to the right", {40, 0, 5}, 1, true},  {"centre outside, corner inside", {3.5f, 0, 5}, 1, false},
        {"beyond the far plane", {0, 0, 150}, 1, true}, {"beyond the far plane but huge", {0, 0, 150}, 200, false},
        {"above the view", {0, 30, 5}, 1, true},
    };
    for (const PlacedMesh& c : cases) {
        const glm::mat4 model = glm::scale(glm::translate(glm::mat4(1), c.position), glm::vec3(c.scale));
        EXPECT_EQ(detail::outsideView(projection, model), c.outside) << c.what;
    }
}

TEST_F(HeadlessRender, MeshesNoCameraSeesAreNotDrawnAndTheRestStillShow) {
    makeCamera("cam", {0, 0, -5});
    makeMesh("seen", MeshKind::Quad, {0, 0, 0}, {1, 0, 0, 1});
    makeMesh("behind", MeshKind::Quad, {0, 0, -20}, {0, 1, 0, 1});
    makeMesh("aside", MeshKind::Cube, {50, 0, 0}, {0, 0, 1, 1}, MaterialKind::Transparent);
    runFrame();
    EXPECT_EQ(Renderer::objectsDrawnLastCamera(), 1);
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(rgba(255, 0, 0), 2));
}

TEST_F(HeadlessRender, NearerOpaqueMeshesHideFartherOnesWhateverTheOrderTheyWereMade) {
    makeCamera("cam", {0, 0, -5});
    makeMesh("far", MeshKind::Quad, {0, 0, 2}, {0, 0, 1, 1});
    makeMesh("near", MeshKind::Quad, {0, 0, 0}, {1, 0, 0, 1});
    makeMesh("farther", MeshKind::Quad, {0, 0, 4}, {0, 1, 0, 1});
    runFrame();
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(rgba(255, 0, 0), 2));
}

TEST_F(HeadlessRender, ATextureThatNeedsNoPixelsLetsThemGoAtItsUploadAndStillDraws) {
    auto kept = std::make_shared<Texture>(8, 4);
    kept->fill(rgba(0, 255, 0));
    auto dropped = std::make_shared<Texture>(8, 4);
    dropped->fill(rgba(0, 255, 0));
    dropped->keepPixelsAfterUpload = false;
    dropped->mipmaps(true);
    makeCamera("cam", {0, 0, -1});
    auto* quad = makeMesh("photo", MeshKind::Quad, {0, 0, 0}, {1, 1, 1, 1}, MaterialKind::Opaque, dropped);
    quad->transform().localScale({4, 4, 1});
    runFrame();
    EXPECT_FALSE(dropped->hasPixels());
    EXPECT_TRUE(dropped->pixels().empty());
    EXPECT_EQ(dropped->width(), 8);
    EXPECT_EQ(dropped->height(), 4);
    EXPECT_EQ(dropped->getPixel32(1, 1), Color32{}) << "reads of pixels that went give nothing";
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(rgba(0, 255, 0), 2));
    runFrame();
    EXPECT_THAT(screenPixel(W / 2, H / 2), NearColor(rgba(0, 255, 0), 2)) << "and it draws on later frames";

    quad->material()->mainTexture(kept);
    runFrame();
    EXPECT_TRUE(kept->hasPixels());
    EXPECT_EQ(kept->getPixel32(1, 1), rgba(0, 255, 0));
}

}  // namespace

// Whether a texture can be drawn without blending outlives its pixels: a restored photo lets them
// go at its upload, and is still drawn as the opaque picture it is.
TEST_F(HeadlessRender, ATextureThatLetItsPixelsGoStillKnowsWhetherItIsOpaque) {
    struct Case {
        const char* what;
        uint8_t cornerAlpha;
        bool opaque;
    };
    for (const Case c : {Case{"every pixel opaque", 255, true}, Case{"one pixel see-through", 254, false}}) {
        auto texture = std::make_shared<Texture>(8, 4);
        texture->fill(rgba(0, 255, 0));
        texture->setPixel32(7, 3, {0, 255, 0, c.cornerAlpha});
        texture->keepPixelsAfterUpload = false;
        EXPECT_EQ(texture->everyPixelOpaque(), c.opaque) << c.what;
        texture->apply();
        ASSERT_FALSE(texture->hasPixels()) << c.what;
        EXPECT_EQ(texture->everyPixelOpaque(), c.opaque) << c.what << ", its pixels gone";
    }
    EXPECT_TRUE(Texture(4, 4, TextureFormat::RGB24).everyPixelOpaque());
}
