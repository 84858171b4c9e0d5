// Full-screen blits, read-back and the camera background, with a GPU context and without one.
#include <gmock/gmock.h>

#include "RenderFixture.h"
#include "engine/core/Log.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/Material.h"

namespace render_test {
namespace {

// Each corner has a colour of its own, so a flip, a swapped axis or swapped channels shows up in
// expectCorners.
std::shared_ptr<Texture> quadrants() {
    auto t = std::make_shared<Texture>(2, 2);
    t->setPixel32(0, 0, {255, 0, 0, 255});
    t->setPixel32(1, 0, {0, 255, 0, 255});
    t->setPixel32(0, 1, {0, 0, 255, 255});
    t->setPixel32(1, 1, {255, 255, 255, 255});
    return t;
}

// Columns: green, green, red, blue, green, green. Shown over a tall view keeping its aspect, only
// the middle two columns fit: red on the left half, blue on the right, no green anywhere.
std::shared_ptr<Texture> wideStripes() {
    auto t = std::make_shared<Texture>(6, 2);
    // Nearest sampling keeps the stripes from mixing at their borders, so pure red and blue can be
    // expected within a tolerance of 1.
    t->linearFilter = false;
    const Color32 columns[6] = {{0, 255, 0, 255}, {0, 255, 0, 255}, {255, 0, 0, 255},
                                {0, 0, 255, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) t->setPixel32(x, y, columns[x]);
    return t;
}

// Looks only at the four extreme pixels, so it serves targets of different sizes. On a 64 wide
// target the first pixel samples at 0.5 / 64, outside the centre of the first of two texels at
// 0.25, so linear filtering mixes in no neighbour there.
void expectCorners(const Texture& t, int tolerance) {
    EXPECT_THAT(t.getPixel32(0, 0), NearColor(rgba(255, 0, 0), tolerance));
    EXPECT_THAT(t.getPixel32(t.width() - 1, 0), NearColor(rgba(0, 255, 0), tolerance));
    EXPECT_THAT(t.getPixel32(0, t.height() - 1), NearColor(rgba(0, 0, 255), tolerance));
    EXPECT_THAT(t.getPixel32(t.width() - 1, t.height() - 1), NearColor(rgba(255, 255, 255), tolerance));
}

TEST_F(HeadlessRender, BlitScalesATextureOverTheWholeTarget) {
    RenderTarget target(64, 48);
    Graphics::blit(*quadrants(), &target);
    expectCorners(*readTarget(target), 1);
    Graphics::blit(*quadrants(), nullptr);
    expectCorners(*readScreen(), 1);
}

// A read-back leaves the active target as it found it: a caller drawing into another target goes on
// drawing there.
TEST_F(HeadlessRender, ReadBackReadsTheWholeSourceAndKeepsTheActiveTarget) {
    RenderTarget source(64, 48), elsewhere(8, 8);
    Graphics::blit(*quadrants(), &source);
    Graphics::blit(*quadrants(), nullptr);
    // An 8 x 8 target is active during both reads, so reading it instead of the given source would
    // give wrong sizes.
    RenderTarget::active(&elsewhere);
    const std::shared_ptr<Texture> read = Graphics::readBack(&source);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width(), 64);
    EXPECT_EQ(read->format(), TextureFormat::RGB24);
    expectCorners(*read, 1);
    EXPECT_EQ(RenderTarget::active(), &elsewhere);

    const std::shared_ptr<Texture> screen = Graphics::readBack(nullptr, TextureFormat::ARGB32);
    ASSERT_TRUE(screen);
    expectCorners(*screen, 1);
    EXPECT_EQ(RenderTarget::active(), &elsewhere);
    RenderTarget::active(nullptr);
}

TEST_F(HeadlessRender, BlitOfAMaterialTintsAndBlendsByItsKind) {
    RenderTarget target(8, 8);
    auto white = std::make_shared<Texture>(1, 1);
    white->fill({255, 255, 255, 255});
    Material opaque(MaterialKind::Opaque);
    opaque.mainTexture(white);
    opaque.color("_Color", {1, 0, 0, 0.3f});
    Graphics::blit(opaque, &target);
    EXPECT_THAT(readTarget(target)->getPixel32(4, 4), NearColor(rgba(255, 0, 0), 1));
    Material glass(MaterialKind::Transparent);
    glass.mainTexture(white);
    glass.color("_Color", {0, 1, 0, 0.5f});
    // Goes over the red left by the first blit, without a clear: half green over half red gives
    // 127.5 in each, hence (128, 128, 0) within 2.
    Graphics::blit(glass, &target);
    EXPECT_THAT(readTarget(target)->getPixel32(4, 4), NearColor(rgba(128, 128, 0), 2));
}

TEST_F(HeadlessRender, BlitOntoItselfIsRefused) {
    auto log = CaptureLogSink::attach();
    RenderTarget target(4, 4);
    Graphics::clear(&target, {0, 0, 1, 1});
    // The source is the target's own colour texture. The cleared blue must stay exactly as it was,
    // which the tolerance of 0 below checks.
    Graphics::blit(*target.colorTexture(), &target);
    EXPECT_TRUE(log->contains("cannot be copied onto itself"));
    EXPECT_THAT(readTarget(target)->getPixel32(1, 1), NearColor(rgba(0, 0, 255), 0));
}

TEST_F(HeadlessRender, ReadPixelsPlacesTheRectangleAtTheOffset) {
    RenderTarget target(16, 16);
    auto sharp = quadrants();
    // With nearest sampling each texel fills an exact 8 x 8 block of the target, so colours change
    // between pixels 7 and 8 and can be compared exactly.
    sharp->linearFilter = false;
    Graphics::blit(*sharp, &target);
    RenderTarget::active(&target);
    Texture into(8, 8, TextureFormat::RGB24);
    into.fill({9, 9, 9, 255});
    // Reads x and y 6 to 9, across the point where the four quadrants meet, into x 3 to 6 and y 2
    // to 5. Source (9, 9) is 3 past the origin both ways and so lands at (6, 5).
    ASSERT_TRUE(Graphics::readPixels(into, 6, 6, 4, 4, 3, 2));
    EXPECT_EQ(into.getPixel32(2, 2), rgba(9, 9, 9));        // outside the copied block
    EXPECT_EQ(into.getPixel32(3, 2), rgba(255, 0, 0));      // source (6, 6): the red quadrant
    EXPECT_EQ(into.getPixel32(6, 5), rgba(255, 255, 255));  // source (9, 9): the white one
    EXPECT_EQ(into.getPixel32(7, 7), rgba(9, 9, 9));
    // Reading writes the CPU pixels of the texture, so its GPU copy is out of date until the next
    // upload.
    EXPECT_TRUE(into.gpuDirty());
}

struct BadRead {
    int x, y, w, h, destX, destY;
    // Part of the message that must be logged, so that a case is refused for its own cause and not
    // for another.
    const char* reason;
};

std::string badReadName(const ::testing::TestParamInfo<BadRead>& info) {
    // Picked by position, so the names must stay in the order of the value list below, and a new
    // case needs a name here too.
    static const char* names[] = {"PastTheSourceEdge", "NegativeOrigin", "EmptyRectangle", "PastTheDestinationEdge",
                                  "WiderThanTheDestination"};
    return names[info.index];
}

class ReadPixelsRefuses : public HeadlessRender, public ::testing::WithParamInterface<BadRead> {};

TEST_P(ReadPixelsRefuses, RectanglesThatDoNotFit) {
    auto log = CaptureLogSink::attach();
    RenderTarget target(16, 16);
    RenderTarget::active(&target);
    Texture into(8, 8);
    into.fill({7, 7, 7, 7});
    const BadRead& c = GetParam();
    EXPECT_FALSE(Graphics::readPixels(into, c.x, c.y, c.w, c.h, c.destX, c.destY));
    EXPECT_TRUE(log->contains(c.reason));
    EXPECT_EQ(into.getPixel32(0, 0), rgba(7, 7, 7, 7)) << "nothing was written";
}

// In order: 10 + 8 = 18 passes the source edge at 16; x starts at -1; a width of 0 is refused, not
// taken as an empty success; 6 + 4 = 10 passes the destination edge at 8; a width of 9 fits the
// source but not the destination.
INSTANTIATE_TEST_SUITE_P(Rectangles, ReadPixelsRefuses,
                         ::testing::Values(BadRead{10, 10, 8, 8, 0, 0, "is not inside the 16 x 16 source"},
                                           BadRead{-1, 0, 4, 4, 0, 0, "is not inside"},
                                           BadRead{0, 0, 0, 4, 0, 0, "is not inside"},
                                           BadRead{0, 0, 4, 4, 6, 0, "do not fit the 8 x 8 destination"},
                                           BadRead{0, 0, 9, 2, 0, 0, "do not fit"}),
                         badReadName);

TEST_F(HeadlessRender, CameraBackgroundCoversTheViewBehindTheScene) {
    SceneObject* o = makeCamera("AR Camera", {0, 0, -2}, {1, 1, 0, 1});
    auto* background = o->addComponent<CameraBackground>();
    background->texture(wideStripes());
    makeMesh("in front", MeshKind::Quad, {0, 0, 0}, {1, 1, 1, 1})->transform().localScale(glm::vec3(0.2f));
    testing_support::runFrame();
    auto frame = readScreen();
    EXPECT_THAT(frame->getPixel32(3, H / 3), NearColor(rgba(255, 0, 0), 1));
    EXPECT_THAT(frame->getPixel32(W - 4, H / 3), NearColor(rgba(0, 0, 255), 1));
    EXPECT_THAT(frame->getPixel32(W / 2, H / 2), NearColor(rgba(255, 255, 255), 1)) << "the scene draws over it";

    // The same picture copied into a target, as a capture of the live view does.
    RenderTarget capture(30, 60);
    // The crop has to hold for the blit too: all six columns squeezed into 30 pixels would put
    // green at x = 1 and x = 28.
    Graphics::blit(*background->material(), &capture);
    auto copy = readTarget(capture);
    EXPECT_THAT(copy->getPixel32(1, 30), NearColor(rgba(255, 0, 0), 1));
    EXPECT_THAT(copy->getPixel32(28, 30), NearColor(rgba(0, 0, 255), 1));

    // A front camera shows its picture mirrored through the material's uv scale and offset.
    background->material()->mainTextureScaleOffset({-1, 1, 1, 0});
    testing_support::runFrame();
    EXPECT_THAT(screenPixel(3, H / 3), NearColor(rgba(0, 0, 255), 1));
    background->enabled(false);
    testing_support::runFrame();
    EXPECT_THAT(screenPixel(3, H / 3), NearColor(rgba(255, 255, 0), 1));
}

// A plain TEST without the fixture, so it creates no context and the same calls have to work on
// pixels in memory.
TEST(WithoutGpu, BlitsAndReadBackWorkOnCpuPixels) {
    auto log = CaptureLogSink::attach();
    EXPECT_FALSE(Graphics::hasContext());
    RenderTarget target(32, 32);
    Graphics::blit(*quadrants(), &target);
    RenderTarget::active(&target);
    Texture out(32, 32);
    ASSERT_TRUE(Graphics::readPixels(out, 0, 0, 32, 32));
    expectCorners(out, 1);

    Material glass(MaterialKind::Transparent);
    // No texture is set, so the colour stands alone: black at alpha 0.5 over white leaves 127.5 in
    // each channel.
    glass.color("_Color", {0, 0, 0, 0.5f});
    Graphics::clear(&target, {1, 1, 1, 1});
    Graphics::blit(glass, &target);
    ASSERT_TRUE(Graphics::readPixels(out, 0, 0, 32, 32));
    EXPECT_THAT(out.getPixel32(5, 5), NearColor(rgba(128, 128, 128), 1));

    // Null means the screen, which does not exist without a context, so the read has to fail and
    // log.
    RenderTarget::active(nullptr);
    EXPECT_FALSE(Graphics::readPixels(out, 0, 0, 4, 4));
    EXPECT_TRUE(log->contains("no screen to read without a GPU context"));

    RenderTarget other(4, 4);
    RenderTarget::active(&other);
    Graphics::clear(&target, {0, 0, 1, 1});
    const std::shared_ptr<Texture> read = Graphics::readBack(&target, TextureFormat::ARGB32);
    ASSERT_TRUE(read);
    EXPECT_THAT(read->getPixel32(31, 31), NearColor(rgba(0, 0, 255), 1));
    EXPECT_EQ(RenderTarget::active(), &other);
    // A failed read-back must leave the active target alone as well, hence the second check on it.
    EXPECT_FALSE(Graphics::readBack(nullptr));
    EXPECT_EQ(RenderTarget::active(), &other);
    RenderTarget::active(nullptr);

    SceneObject* o = SceneObject::create("camera");
    o->addComponent<Camera>()->render();
    EXPECT_TRUE(log->contains("cannot render: no GPU context"));
}

}  // namespace
}  // namespace render_test
