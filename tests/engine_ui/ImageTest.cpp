// Image and raw-image quads: fills, nine-slicing, native size, aspect, widget-group alpha.
#include <gtest/gtest.h>

#include "UiBuilders.h"
#include "engine/input/Screen.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/WidgetGroup.h"

using namespace engine;

namespace {

// Checks the quads that images produce by calling buildMesh directly, with no frame run in
// between. The fixture sets a canvas whose units are pixels, a 64 x 32 sprite and a 200 x 100
// image at (100, 100), so expected numbers can be worked out by hand. Tests change a property,
// build a fresh mesh and compare its quads by position and texture coordinates. Because meshes are
// built from the current state, a setter has to take effect at once for these tests to pass.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::size(1080, 1920);
        canvas = ui_test::makeCanvas();
        sprite = SpriteLoader::fromTexture(std::make_shared<Texture>(64, 32), "bar");
    }
    // A 200 x 100 image with its bottom-left corner at screen (100, 100).
    Image* image() {
        UiRect* r = ui_test::makeRect(canvas, "image", {{0, 0}, {0, 0}, {100, 100}, {200, 100}, {0, 0}});
        auto* i = r->sceneObject().addComponent<Image>();
        i->sprite(sprite);
        return i;
    }
    // Starts from an empty mesh on each call, so quads from an earlier build cannot be counted
    // again.
    static UiMesh mesh(const Graphic& g) {
        UiMesh m;
        g.buildMesh(m);
        return m;
    }
    Canvas* canvas = nullptr;
    std::shared_ptr<Sprite> sprite;
};

// Both rectangles are given as x, y, width and height. Corner 0 is the bottom left and corner 2
// the top right; the other two corners are not compared.
void expectQuad(const UiQuad& q, glm::vec4 screenRect, glm::vec4 uv, const std::string& what) {
    EXPECT_NEAR(q.corners[0].x, screenRect.x, 1e-3f) << what;
    EXPECT_NEAR(q.corners[0].y, screenRect.y, 1e-3f) << what;
    EXPECT_NEAR(q.corners[2].x, screenRect.x + screenRect.z, 1e-3f) << what;
    EXPECT_NEAR(q.corners[2].y, screenRect.y + screenRect.w, 1e-3f) << what;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(q.uvRect[i], uv[i], 1e-5f) << what << " uv " << i;
}

}  // namespace

TEST_F(ImageTest, FilledImagesShowTheirFillAmountFromTheOrigin) {
    Image* img = image();
    img->type(Image::Type::Filled);
    // A fill cuts the texture along with the rectangle and does not squeeze it. A quarter of 200
    // is 50 units, so from origin 1 the quad starts at 100 + 200 - 50 = 250 and its u at 0.75.
    struct Case {
        Image::FillMethod method;
        int origin;
        float amount;
        glm::vec4 rect, uv;
    } cases[] = {
        {Image::FillMethod::Horizontal, 0, 0.25f, {100, 100, 50, 100}, {0, 0, 0.25f, 1}},
        {Image::FillMethod::Horizontal, 1, 0.25f, {250, 100, 50, 100}, {0.75f, 0, 0.25f, 1}},
        {Image::FillMethod::Vertical, 0, 0.5f, {100, 100, 200, 50}, {0, 0, 1, 0.5f}},
        {Image::FillMethod::Vertical, 1, 0.5f, {100, 150, 200, 50}, {0, 0.5f, 1, 0.5f}},
        {Image::FillMethod::Horizontal, 0, 7, {100, 100, 200, 100}, {0, 0, 1, 1}},  // clamped to 1
    };
    for (const Case& c : cases) {
        // The same image serves all the cases, so method, origin and amount are set anew each
        // time.
        img->fillMethod(c.method);
        img->fillOrigin(c.origin);
        img->fillAmount(c.amount);
        UiMesh m = mesh(*img);
        ASSERT_EQ(m.quads.size(), 1u);
        expectQuad(m.quads[0], c.rect, c.uv, "fill " + std::to_string(c.amount));
    }
    img->fillAmount(-1);
    // The clamp shows in the getter as well as in the mesh, and at zero there is no quad at all,
    // not one without width.
    EXPECT_EQ(img->fillAmount(), 0);
    EXPECT_TRUE(mesh(*img).quads.empty());
}

TEST_F(ImageTest, SlicedImagesKeepTheirBordersAndShrinkThemWhenTooSmall) {
    // The border is 8 pixels at the left and right and 4 at the top and bottom, so the order of
    // the sides does not matter to the numbers below.
    sprite->border = {8, 4, 8, 4};
    Image* img = image();
    img->type(Image::Type::Sliced);
    UiMesh m = mesh(*img);
    ASSERT_EQ(m.quads.size(), 9u);
    expectQuad(m.quads[0], {100, 100, 8, 4}, {0, 0, 8 / 64.0f, 4 / 32.0f}, "bottom-left corner");
    // The centre takes what the borders leave: 200 - 16 = 184 by 100 - 8 = 92 on screen, and 48 by
    // 24 pixels of the sprite.
    expectQuad(m.quads[4], {108, 104, 184, 92}, {8 / 64.0f, 4 / 32.0f, 48 / 64.0f, 24 / 32.0f}, "centre");
    expectQuad(m.quads[8], {292, 196, 8, 4}, {56 / 64.0f, 28 / 32.0f, 8 / 64.0f, 4 / 32.0f}, "top-right corner");

    // The borders want 16 units and have 8, so both shrink by half to 4. They still show their
    // full 8 pixels of sprite, and the empty middle column is dropped, leaving 3 rows of 2 quads.
    img->uiRect()->sizeDelta({8, 100});  // narrower than both borders together
    m = mesh(*img);
    ASSERT_EQ(m.quads.size(), 6u) << "the middle column has no width left";
    expectQuad(m.quads[0], {100, 100, 4, 4}, {0, 0, 8 / 64.0f, 4 / 32.0f}, "squeezed corner");
}

TEST_F(ImageTest, NativeSizeAndPreservedAspectFollowTheSprite) {
    Image* img = image();
    img->setNativeSize();
    EXPECT_EQ(img->uiRect()->size(), glm::vec2(64, 32));

    // Stretched anchors: the size delta makes up the difference.
    UiRect* stretched = ui_test::makeRect(canvas, "wide", {{0, 0}, {0.5f, 0}, {0, 0}, {0, 0}, {0.5f, 0.5f}});
    auto* other = stretched->sceneObject().addComponent<Image>();
    other->sprite(sprite);
    // The anchors span half the canvas, 540 units, so reaching a width of 64 takes a size delta of
    // 64 - 540 = -476.
    other->setNativeSize();
    EXPECT_EQ(stretched->size(), glm::vec2(64, 32));
    EXPECT_EQ(stretched->anchorMax(), glm::vec2(0.5f, 0));

    img->uiRect()->sizeDelta({200, 200});
    img->preserveAspect(true);
    UiMesh m = mesh(*img);
    // A 2:1 picture 200 wide is 100 high; the other 100 units are split above and below, so it
    // starts at y 100 + 50 = 150.
    expectQuad(m.quads[0], {100, 150, 200, 100}, {0, 0, 1, 1}, "2:1 sprite in a square, centred");
}

TEST_F(ImageTest, WidgetGroupsMultiplyTheAlphaOfTheirSubtree) {
    UiRect* outer = ui_test::makeRect(canvas, "outer");
    UiRect* inner = ui_test::makeRect(&outer->sceneObject(), "inner");
    UiRect* leaf = ui_test::makeRect(&inner->sceneObject(), "leaf");
    auto* raw = leaf->sceneObject().addComponent<RawImage>();
    raw->color({1, 1, 1, 0.8f});
    auto* a = outer->sceneObject().addComponent<WidgetGroup>();
    auto* b = inner->sceneObject().addComponent<WidgetGroup>();
    a->alpha(0.5f);
    b->alpha(0.5f);
    // Both groups count: 0.8 * 0.5 * 0.5 = 0.2.
    EXPECT_NEAR(raw->drawnColor().a, 0.2f, 1e-6f);
    b->ignoreParentGroups(true);
    // Only the inner group is left: 0.8 * 0.5 = 0.4.
    EXPECT_NEAR(raw->drawnColor().a, 0.4f, 1e-6f);
    b->ignoreParentGroups(false);
    a->alpha(0);
    EXPECT_TRUE(mesh(*raw).quads.empty()) << "fully transparent: nothing to draw";
    std::vector<UiMesh> all;
    canvas->collectMeshes(all);
    // A graphic with nothing to draw adds no entry to the list, not even an empty mesh.
    EXPECT_TRUE(all.empty());
    a->alpha(3);
    EXPECT_EQ(a->alpha(), 1) << "clamped";
}

TEST_F(ImageTest, RawImagesDrawTheirUvRectangleOrAPlainRectangle) {
    UiRect* r = ui_test::makeRect(canvas, "feed", {{0, 0}, {0, 0}, {0, 0}, {300, 400}, {0, 0}});
    auto* raw = r->sceneObject().addComponent<RawImage>();
    UiMesh m = mesh(*raw);
    ASSERT_EQ(m.quads.size(), 1u);
    EXPECT_FALSE(m.texture);
    auto feed = std::make_shared<Texture>(640, 480);
    raw->texture(feed);
    // The width of -1 runs u from 1 at the left edge down to 0 at the right.
    raw->uvRect({1, 0, -1, 1});  // mirrored, as a front camera shows itself
    m = mesh(*raw);
    EXPECT_EQ(m.texture, feed);
    expectQuad(m.quads[0], {0, 0, 300, 400}, {1, 0, -1, 1}, "mirrored feed");
    raw->setNativeSize();
    // The size comes from the texture, and the mirrored, negative uv width does not make it
    // negative.
    EXPECT_EQ(r->size(), glm::vec2(640, 480));
}
