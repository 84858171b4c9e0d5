// Text labels: measuring (preferred width and height), wrapping, alignment and glyph quads.
#include <gtest/gtest.h>

#include "UiBuilders.h"
#include "engine/input/Screen.h"
#include "engine/render/Texture.h"
#include "engine/ui/TextLabel.h"

using namespace engine;

namespace {

// Gives each test a canvas whose reference resolution equals the screen, so label units are pixels
// until a test changes the screen size.
class TextLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::size(1080, 1920);
        canvas = ui_test::makeCanvas();
    }
    // Adds a new label on each call, centred on the canvas. The default rectangle is wide enough
    // for the short texts here to stay on one line, so a test that wants wrapping passes its own
    // size.
    TextLabel* label(const std::string& text, glm::vec2 size = {1000, 200}, int fontSize = 40) {
        UiRect* r = ui_test::makeRect(canvas, "label", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size, {0.5f, 0.5f}});
        auto* l = r->sceneObject().addComponent<TextLabel>();
        l->fontSize(fontSize);
        l->text(text);
        return l;
    }
    // Builds into an empty mesh, so the quads counted are those of this label alone.
    static UiMesh mesh(const TextLabel& l) {
        UiMesh m;
        l.buildMesh(m);
        return m;
    }
    Canvas* canvas = nullptr;
};

}  // namespace

TEST_F(TextLabelTest, PreferredWidthMeasuresTheLongestLineAtAnyScreenSize) {
    const float one = label("M")->preferredWidth();
    // Loose bounds, from half the font size to the whole of it, catch a wrong unit without tying
    // the test to the typeface's exact numbers.
    EXPECT_GT(one, 20);
    EXPECT_LT(one, 40);
    // Exactly double, so the advances are added up without being rounded to whole pixels.
    EXPECT_NEAR(label("MM")->preferredWidth(), 2 * one, 1e-3f);
    EXPECT_NEAR(label("M", {1000, 200}, 80)->preferredWidth(), 2 * one, 1e-3f) << "unhinted: linear in the size";
    EXPECT_EQ(label("")->preferredWidth(), 0);
    EXPECT_NEAR(label("ab\nlonger line")->preferredWidth(), label("longer line")->preferredWidth(), 1e-3f);
    EXPECT_NEAR(label("M   ")->preferredWidth(), one, 1e-3f) << "trailing spaces do not count";

    // UTF-8: one glyph for "é", and a broken byte is one replacement glyph, not a crash.
    EXPECT_GT(label("Café")->preferredWidth(), label("Caf")->preferredWidth());
    // Five bytes but four quads: the accented letter is two bytes and one glyph.
    EXPECT_EQ(mesh(*label("Café")).quads.size(), 4u);
    // The literal is split because a hex escape takes every hex digit after it: "\xffb" in one
    // piece would be read as a single, too large character code.
    EXPECT_EQ(mesh(*label("a\xff"
                          "b"))
                  .quads.size(),
              3u);

    // Measured before the screen is turned. Afterwards the canvas has another scale, but the
    // preferred width is in canvas units and must stay as it was.
    const float portrait = label("Place, 12 May 2021")->preferredWidth();
    Screen::size(1920, 1080);
    EXPECT_NEAR(label("Place, 12 May 2021")->preferredWidth(), portrait, 1e-3f);
}

TEST_F(TextLabelTest, LongTextWrapsAtWordsWithinTheRectangleWidth) {
    // The width of the longest word plus 1 leaves room for one word a line, so "one two three"
    // takes three lines.
    const float word = label("three")->preferredWidth();
    TextLabel* narrow = label("one two three", {word + 1, 400});
    TextLabel* single = label("one", {word + 1, 400});
    TextLabel* twoLines = label("one\ntwo", {word + 1, 400});
    // Subtracting the height of one line from that of two leaves the distance between lines,
    // without relying on how the first line's height is made up.
    const float lineStep = twoLines->preferredHeight() - single->preferredHeight();
    EXPECT_GT(lineStep, 40) << "DejaVu's line height is more than its size";
    // Three lines stand two steps taller than one.
    EXPECT_NEAR(narrow->preferredHeight() - single->preferredHeight(), 2 * lineStep, 1e-3f);
    EXPECT_NEAR(narrow->preferredWidth(), label("one two three")->preferredWidth(), 1e-3f)
        << "preferred width is unwrapped";

    narrow->wrap(false);
    EXPECT_NEAR(narrow->preferredHeight(), single->preferredHeight(), 1e-3f);

    // A word longer than the line breaks inside the word rather than running over.
    TextLabel* longWord = label("abcdefghijklmnop", {100, 400});
    // More than one step above a single line means at least three lines.
    EXPECT_GT(longWord->preferredHeight(), single->preferredHeight() + lineStep);
    // The rectangle is 100 wide around x 540, so its right edge is 590. The extra 4 allows for ink
    // that reaches a little past a glyph's advance.
    for (const UiQuad& q : mesh(*longWord).quads) EXPECT_LE(q.corners[2].x, 540 + 50 + 4);
}

TEST_F(TextLabelTest, AlignmentPlacesTheTextBlockInTheRectangle) {
    // The rectangle spans x 40 .. 1040 and y 860 .. 1060 on the screen.
    auto bounds = [&](TextAnchor a) {
        TextLabel* l = label("Hello");
        l->alignment(a);
        // Starts inside out, so the first corner replaces both limits.
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (const UiQuad& q : mesh(*l).quads)
            for (const glm::vec2& c : q.corners) lo = glm::min(lo, c), hi = glm::max(hi, c);
        return std::pair{lo, hi};
    };
    const float width = label("Hello")->preferredWidth();
    auto [leftLo, leftHi] = bounds(TextAnchor::UpperLeft);
    // The tolerance covers the blank space a glyph keeps beside its ink, so the first stroke need
    // not start exactly on the edge.
    EXPECT_NEAR(leftLo.x, 40, 6);
    EXPECT_NEAR(leftHi.y, 1060, 12) << "the cap height sits a little below the top";
    EXPECT_LT(leftHi.y, 1060.5f);
    auto [rightLo, rightHi] = bounds(TextAnchor::UpperRight);
    // Moving from left to right alignment shifts the text by the free width. The blank space
    // beside the "H" is the same in both and cancels out, so about a pixel of tolerance is enough.
    EXPECT_NEAR(rightLo.x - leftLo.x, 1000 - width, 1.01f);
    auto [midLo, midHi] = bounds(TextAnchor::MiddleCenter);
    EXPECT_NEAR((midLo.x + midHi.x) / 2, 540, 4);
    // "Hello" has nothing below the baseline, so its ink need not be centred exactly where the
    // line is.
    EXPECT_NEAR((midLo.y + midHi.y) / 2, 960, 8);
    auto [lowLo, lowHi] = bounds(TextAnchor::LowerLeft);
    EXPECT_GT(lowLo.y, 860 - 1) << "the descent stays inside the rectangle";
    EXPECT_LT(lowLo.y, 880);
}

TEST_F(TextLabelTest, GlyphsUseOneAtlasTextureAndTheLabelColour) {
    TextLabel* l = label("Ab c");
    l->color({1, 0, 0, 0.5f});
    UiMesh m = mesh(*l);
    ASSERT_TRUE(m.texture);
    EXPECT_EQ(m.quads.size(), 3u) << "spaces draw nothing";
    EXPECT_EQ(m.color, glm::vec4(1, 0, 0, 0.5f));
    // Another label at the same pixel size shares the atlas.
    EXPECT_EQ(mesh(*label("xyz")).texture, m.texture);
    // Every glyph's texture rectangle lies inside the atlas and covers some ink.
    for (const UiQuad& q : m.quads) {
        EXPECT_GE(q.uvRect.x, 0);
        EXPECT_LE(q.uvRect.x + q.uvRect.z, 1);
        EXPECT_GT(q.uvRect.z, 0);
    }
    // Counts the pixels that are more than half opaque, adding 1 for each, so an atlas that was
    // created but never drawn into fails.
    int inked = 0;
    for (int y = 0; y < m.texture->height(); ++y)
        for (int x = 0; x < m.texture->width(); ++x) inked += m.texture->getPixel32(x, y).a > 128;
    EXPECT_GT(inked, 100);
}
