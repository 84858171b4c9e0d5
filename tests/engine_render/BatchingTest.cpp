// Many meshes at little cost: alike opaque meshes drawn together as instances however they
// interleave in depth, and an atlas whose pictures each show through their own cell, at every
// size, while cells come and go.
#include <gmock/gmock.h>

#include "RenderFixture.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/TextureAtlas.h"

using namespace render_test;
using testing_support::runFrame;

namespace {

std::shared_ptr<Texture> solid(int w, int h, Color32 c) {
    auto t = std::make_shared<Texture>(w, h);
    t->fill(c);
    return t;
}

TEST_F(HeadlessRender, AlikeMeshesDrawTogetherAndTheNearerStillHidesTheFarther) {
    Camera* camera = makeCamera("cam", {0, 0, -5})->getComponent<Camera>();
    auto red = solid(4, 4, rgba(255, 0, 0));
    // Left: a textured quad in front of a white one; right: the other way round. Between them in
    // depth, a crowd of both kinds alternating, off to the side, each with a colour of its own.
    auto* leftFront = makeMesh("left front", MeshKind::Quad, {-0.6f, 0, 0}, {1, 1, 1, 1}, MaterialKind::Opaque, red);
    makeMesh("left back", MeshKind::Quad, {-0.6f, 0, 1}, {1, 1, 1, 1});
    makeMesh("right front", MeshKind::Quad, {0.6f, 0, 0}, {0, 1, 0, 1});
    makeMesh("right back", MeshKind::Quad, {0.6f, 0, 1}, {1, 1, 1, 1}, MaterialKind::Opaque, red);
    for (int i = 0; i < 200; ++i) {
        const float z = 0.1f + 0.004f * static_cast<float>(i);
        const glm::vec4 tint{static_cast<float>(i % 2), 0, 1, 1};
        auto* m =
            makeMesh("crowd", MeshKind::Quad, {-1.6f, 1.2f, z}, tint, MaterialKind::Opaque, i % 2 ? red : nullptr);
        m->transform().localScale(glm::vec3(0.2f));
    }
    auto* last = makeMesh("own colour", MeshKind::Quad, {1.6f, 1.2f, 0.5f}, {0, 0, 1, 1}, MaterialKind::Opaque, red);
    last->transform().localScale(glm::vec3(0.2f));
    (void)leftFront;
    runFrame();  // the meshes and textures go up
    const size_t before = RenderDevice::get()->meshDrawCalls();
    runFrame();
    // One draw for the white kind and one for the red texture, not one per mesh.
    EXPECT_LE(RenderDevice::get()->meshDrawCalls() - before, 2u);
    const auto screen = readScreen();
    const glm::vec3 left = camera->worldToScreenPoint({-0.6f, 0, 0}), right = camera->worldToScreenPoint({0.6f, 0, 0});
    EXPECT_THAT(screen->getPixel32(static_cast<int>(left.x), static_cast<int>(left.y)), NearColor(rgba(255, 0, 0), 2));
    EXPECT_THAT(screen->getPixel32(static_cast<int>(right.x), static_cast<int>(right.y)),
                NearColor(rgba(0, 255, 0), 2));
    // Each instance keeps its own colour: the tinted red one is red times blue, nothing.
    const glm::vec3 lastOnScreen = camera->worldToScreenPoint(last->transform().position());
    EXPECT_THAT(screen->getPixel32(static_cast<int>(lastOnScreen.x), static_cast<int>(lastOnScreen.y)),
                NearColor(rgba(0, 0, 0), 2));
}

TEST(TextureAtlas, AFullPageBringsASecondAndAnEmptiedOneGoes) {
    TextureAtlas atlas(16, 2);
    std::vector<TextureAtlas::Slot> slots;
    for (int i = 0; i < 5; ++i) slots.push_back(atlas.add(*solid(8, 8, rgba(static_cast<uint8_t>(i * 40), 0, 0))));
    EXPECT_EQ(atlas.pageCount(), 2u);
    EXPECT_EQ(slots[0].page, slots[3].page);
    EXPECT_NE(slots[3].page, slots[4].page);
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) EXPECT_NE(slots[i].scaleOffset, slots[j].scaleOffset);

    // A cell let go on the full page is the next one taken, before the second page's.
    const glm::vec4 freed = slots[1].scaleOffset;
    atlas.remove(slots[1]);
    EXPECT_FALSE(slots[1]);
    auto again = atlas.add(*solid(8, 8, rgba(0, 0, 255)));
    EXPECT_EQ(again.page, slots[0].page);
    EXPECT_EQ(again.scaleOffset, freed);
    EXPECT_EQ(again.page->getPixel32(static_cast<int>(freed.z * 32) + 3, static_cast<int>(freed.w * 32) + 3),
              rgba(0, 0, 255));

    atlas.remove(slots[4]);
    EXPECT_EQ(atlas.pageCount(), 1u);
    EXPECT_EQ(atlas.usedCells(), 4u);
    atlas.remove(slots[4]);  // twice: nothing more goes
    EXPECT_EQ(atlas.usedCells(), 4u);
}

TEST(TextureAtlas, ACellOutsideThePictureRepeatsItsLastColumnAndRow) {
    TextureAtlas atlas(16, 2);
    auto picture = solid(6, 4, rgba(10, 20, 30));
    picture->setPixel32(5, 3, rgba(200, 100, 50));
    auto slot = atlas.add(*picture);
    const int x = static_cast<int>(slot.scaleOffset.z * 32), y = static_cast<int>(slot.scaleOffset.w * 32);
    EXPECT_FLOAT_EQ(slot.scaleOffset.x, 6.0f / 32);
    EXPECT_FLOAT_EQ(slot.scaleOffset.y, 4.0f / 32);
    EXPECT_EQ(slot.page->getPixel32(x + 15, y + 15), rgba(200, 100, 50));
    EXPECT_EQ(slot.page->getPixel32(x + 15, y + 0), rgba(10, 20, 30));
    EXPECT_FALSE(atlas.add(Texture(0, 0)));
}

// Each picture drawn through its cell, full size and shrunk to a few pixels (a smaller level),
// shows its own colour: no neighbour's bleeds in. Pictures added after the page first went up,
// and into a cell another picture left, show too.
TEST_F(HeadlessRender, AtlasPicturesShowTheirOwnCellAtEverySize) {
    Camera* camera = makeCamera("cam", {0, 0, -5})->getComponent<Camera>();
    TextureAtlas atlas(32, 4);
    const Color32 colours[] = {rgba(255, 0, 0), rgba(0, 255, 0), rgba(0, 0, 255), rgba(255, 255, 0)};
    std::vector<TextureAtlas::Slot> slots;
    for (const Color32 c : colours) slots.push_back(atlas.add(*solid(24, 24, c)));
    auto show = [&](const TextureAtlas::Slot& slot, glm::vec3 at, float size) {
        auto* m = makeMesh("cell", MeshKind::Quad, at, {1, 1, 1, 1}, MaterialKind::Opaque, slot.page);
        m->material()->mainTextureScaleOffset(slot.scaleOffset);
        m->transform().localScale(glm::vec3(size));
        return m;
    };
    auto* big = show(slots[0], {-1, 0, 0}, 1.5f);
    show(slots[1], {1, 0, 0}, 0.15f);  // a few pixels: a smaller level
    runFrame();
    const auto centre = [camera](MeshRenderer* m) {
        const glm::vec3 p = camera->worldToScreenPoint(m->transform().position());
        return glm::ivec2(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    auto screen = readScreen();
    glm::ivec2 p = centre(big);
    EXPECT_THAT(screen->getPixel32(p.x, p.y), NearColor(colours[0], 2));
    const glm::vec3 small = camera->worldToScreenPoint({1, 0, 0});
    EXPECT_THAT(screen->getPixel32(static_cast<int>(small.x), static_cast<int>(small.y)), NearColor(colours[1], 2));

    // A cell let go and taken by a new picture, after the page is on the GPU.
    atlas.remove(slots[0]);
    auto white = atlas.add(*solid(24, 24, rgba(255, 255, 255)));
    ASSERT_EQ(white.page, slots[1].page);
    big->material()->mainTextureScaleOffset(white.scaleOffset);
    runFrame();
    screen = readScreen();
    EXPECT_THAT(screen->getPixel32(p.x, p.y), NearColor(rgba(255, 255, 255), 2));
}

// A page whose last picture goes is kept for the next page needed, once on the GPU: the next
// picture lands on it, shows as itself (not what the page held before), and nothing more is made.
TEST_F(HeadlessRender, AnEmptiedAtlasPageIsTakenAgainAndShowsOnlyItsNewPicture) {
    Camera* camera = makeCamera("cam", {0, 0, -5})->getComponent<Camera>();
    TextureAtlas atlas(32, 2);
    std::vector<TextureAtlas::Slot> slots;
    for (int i = 0; i < 4; ++i) slots.push_back(atlas.add(*solid(24, 24, rgba(255, 0, 0))));
    auto* shown = makeMesh("cell", MeshKind::Quad, {0, 0, 0}, {1, 1, 1, 1}, MaterialKind::Opaque, slots[3].page);
    shown->material()->mainTextureScaleOffset(slots[3].scaleOffset);
    shown->transform().localScale(glm::vec3(1.5f));
    runFrame();  // the page goes up with its red cells
    const std::weak_ptr<Texture> first = slots[0].page;
    for (auto& slot : slots) atlas.remove(slot);
    EXPECT_EQ(atlas.pageCount(), 0u);
    EXPECT_TRUE(atlas.hasSparePage());

    auto green = atlas.add(*solid(24, 24, rgba(0, 255, 0)));
    EXPECT_EQ(green.page, first.lock()) << "the emptied page is taken again";
    EXPECT_FALSE(atlas.hasSparePage());
    EXPECT_EQ(atlas.pageCount(), 1u);
    shown->material()->mainTexture(green.page);
    shown->material()->mainTextureScaleOffset(green.scaleOffset);
    runFrame();
    const glm::vec3 p = camera->worldToScreenPoint({0, 0, 0});
    EXPECT_THAT(screenPixel(static_cast<int>(p.x), static_cast<int>(p.y)), NearColor(rgba(0, 255, 0), 2));

    // Only one page is kept: a second emptied one goes.
    std::vector<TextureAtlas::Slot> more;
    for (int i = 0; i < 7; ++i) more.push_back(atlas.add(*solid(8, 8, rgba(0, 0, 255))));
    EXPECT_EQ(atlas.pageCount(), 2u);
    const std::weak_ptr<Texture> second = more.back().page;
    atlas.remove(green);
    for (auto& slot : more) atlas.remove(slot);
    EXPECT_TRUE(atlas.hasSparePage());
    shown->material()->mainTexture(nullptr);
    EXPECT_NE(first.expired(), second.expired()) << "one of the two emptied pages is let go, one kept";
}

}  // namespace
