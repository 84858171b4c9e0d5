// The framed photo built from its template: aspect fitting, the marked copy, the outline and the
// element's own animations.
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "support/Frames.h"
#include "world/PhotoElement.h"

using testing_support::runFrame;
using testing_support::runFrames;

namespace {

// The default fill is not white, so a white pixel in the marked copy can only come from a mark.
std::shared_ptr<engine::Texture> photo(int w, int h, engine::Color32 fill = {40, 80, 120, 255}) {
    auto t = std::make_shared<engine::Texture>(w, h);
    t->fill(fill);
    return t;
}

// Uses EXPECT because a gtest ASSERT returns without a value and cannot be used in a function that
// returns a pointer. On failure the caller gets null.
PhotoElement* makeElement() {
    auto* object = engine::Templates::instantiate("Prefabs/PhotoObject");
    EXPECT_NE(object, nullptr);
    return object ? object->getComponent<PhotoElement>() : nullptr;
}

// Compares the four channels exactly, so a blended or half-transparent mark does not count as
// white.
bool white(const engine::Texture& t, int x, int y) { return t.getPixel32(x, y) == engine::Color32{255, 255, 255, 255}; }

}  // namespace

// The long side becomes 0.888889 and the other follows the aspect: 0.888889 * 3000 / 4000 =
// 0.666667. The marks are measured on the short side: 3000 / 3 = 1000 for the arm and 3000 / 100 =
// 30 for its thickness.
TEST(PhotoElement, ALandscapePhotoFitsItsLongSideAndGetsCornerMarksOfAThirdAndAHundredth) {
    auto* element = makeElement();
    ASSERT_NE(element, nullptr);
    element->setPhoto(photo(4000, 3000), "20261224T101500", false, 1);
    EXPECT_NEAR(element->baseScale().x, 0.888889f, 1e-6);
    EXPECT_NEAR(element->baseScale().y, 0.666667f, 1e-6);
    EXPECT_EQ(element->transform().localScale(), element->baseScale());

    const auto& marked = *element->altTexture();
    // Arm 1000 px, thickness 30 px, in each corner; the middle is the photo's.
    EXPECT_TRUE(white(marked, 999, 29));
    // One pixel past the end of the arm, which covers x 0 to 999 and y 0 to 29. The pairs below
    // test each edge in this way.
    EXPECT_FALSE(white(marked, 1000, 0));
    EXPECT_FALSE(white(marked, 999, 30));
    EXPECT_TRUE(white(marked, 29, 999));
    EXPECT_FALSE(white(marked, 30, 999));
    EXPECT_TRUE(white(marked, 3999, 2999));
    // In the far corner the arms count back from the edges: 4000 - 1000 = 3000 across and 3000 -
    // 30 = 2970 down.
    EXPECT_TRUE(white(marked, 3000, 2970));
    EXPECT_FALSE(white(marked, 2999, 2970));
    EXPECT_TRUE(white(marked, 3970, 2000));
    EXPECT_FALSE(white(marked, 3970, 1999));
    EXPECT_TRUE(white(marked, 0, 2999));
    EXPECT_TRUE(white(marked, 3999, 0));
    EXPECT_FALSE(white(marked, 2000, 1500));
    // The photo itself is untouched.
    EXPECT_FALSE(white(*element->tex(), 0, 0));
}

TEST(PhotoElement, PortraitAndSquarePhotosFitTheirHeightAndSmallOnesGetNoMarks) {
    auto* element = makeElement();
    element->setPhoto(photo(90, 90), "a", false, 1);
    EXPECT_NEAR(element->baseScale().x, 0.888889f, 1e-6);
    EXPECT_NEAR(element->baseScale().y, 0.888889f, 1e-6);
    // A hundredth of 90 is less than one pixel, so no mark is drawn.
    EXPECT_FALSE(white(*element->altTexture(), 0, 0));

    // The same element takes a second photo, so nothing of the square fit may remain: the width is
    // now 0.888889 * 1080 / 1920 = 0.5.
    element->setPhoto(photo(1080, 1920), "b", false, 1);
    EXPECT_NEAR(element->baseScale().x, 0.888889f * 1080 / 1920, 1e-6);
    EXPECT_NEAR(element->baseScale().y, 0.888889f, 1e-6);
}

TEST(PhotoElement, OutlineLinesKeepTheFrameThinWhateverTheAspect) {
    auto* element = makeElement();
    element->setPhoto(photo(400, 200), "a", true, 2);
    auto* outline = element->sceneObject().findPath("Outline");
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(outline->activeSelf());
    // The steady frame lies at -0.01; a flash moves it to the other side, at +0.01.
    EXPECT_FLOAT_EQ(outline->transform().localPosition().z, -0.01f);
    const glm::vec3 s = element->transform().localScale();  // (1.777778, 0.888889)
    // The lines are found by child order, so reordering them in the template breaks this test.
    auto* right = outline->transform().child(0);
    auto* top = outline->transform().child(2);
    EXPECT_EQ(right->localPosition(), glm::vec3(0.5f, 0, 0));
    // The lines inherit the photo's scale, so their thickness is divided by it: 0.025 / 1.777778 =
    // 0.0140625 across, and 0.025 / 0.888889 = 0.028125 for the top line. Both come out 0.025
    // thick.
    EXPECT_NEAR(right->localScale().x, 0.025f / s.x, 1e-6);
    // The extra thickness in the length carries each line half a thickness past both ends, which
    // closes the corners.
    EXPECT_NEAR(right->localScale().y, 1 + 0.025f / s.y, 1e-6);
    EXPECT_EQ(top->localPosition(), glm::vec3(0, 0.5f, 0));
    EXPECT_NEAR(top->localScale().x, 1 + 0.025f / s.x, 1e-6);
    EXPECT_NEAR(top->localScale().y, 0.025f / s.y, 1e-6);
}

TEST(PhotoElement, ReorientationShowsTheMarkedCopyAndHidesTheFrame) {
    auto* element = makeElement();
    element->setPhoto(photo(300, 300), "a", true, 1);
    auto* front = element->sceneObject().findPath("FrontFace")->getComponent<engine::MeshRenderer>();
    element->setOutline(true);
    EXPECT_EQ(front->material()->mainTexture(), element->altTexture());
    // The frame was switched on by setPhoto, so this shows that setOutline(true) hides it.
    EXPECT_FALSE(element->sceneObject().findPath("Outline")->activeSelf());
    element->setOutline(false);
    EXPECT_EQ(front->material()->mainTexture(), element->tex());
}

TEST(PhotoElement, HideAndShowReturnToTheGivenSizeAndTheStepIsCappedAtATenth) {
    auto* element = makeElement();
    element->setPhoto(photo(200, 100), "a", false, 1.5f);
    runFrame();
    element->hide();
    runFrame(0.5f);  // counts as 0.1 s: half of the 0.2 s shrink, quadratic ease-in
    // The shrink runs from 1.5 to 0.1. Half way in time, ease-in gives 0.5 * 0.5 = 0.25 of the
    // change: 1.5 - 0.35 = 1.15. Without the cap, 0.5 s would have finished the shrink.
    EXPECT_NEAR(element->scaleFactor(), 1.5f + (0.1f - 1.5f) * 0.25f, 1e-4);
    runFrames(10);
    EXPECT_FALSE(element->sceneObject().activeSelf());
    element->show();
    EXPECT_TRUE(element->sceneObject().activeSelf());
    runFrames(20);
    // The size comes from setPhoto's 1.5 and not from the 0.1 at which the shrink ended.
    EXPECT_FLOAT_EQ(element->scaleFactor(), 1.5f);
    EXPECT_EQ(element->transform().localScale(), element->baseScale() * 1.5f);
}

TEST(PhotoElement, FadeOutThenShowIsOpaqueAgainAndFacesFollowTheAlpha) {
    auto* element = makeElement();
    element->setPhoto(photo(200, 100), "a", false, 1);
    auto* front = element->sceneObject().findPath("FrontFace")->getComponent<engine::MeshRenderer>();
    auto* back = element->sceneObject().findPath("BackFace")->getComponent<engine::MeshRenderer>();
    element->fadeOut();
    runFrames(6 + 18);  // 0.1 s delay, then 0.3 s of the 0.6 s fade
    EXPECT_GT(element->alpha(), 0.0f);
    EXPECT_LT(element->alpha(), 1.0f);
    EXPECT_FLOAT_EQ(front->material()->color().a, element->alpha());
    // The back face keeps 0.3 of the front's opacity throughout the fade.
    EXPECT_FLOAT_EQ(back->material()->color().a, 0.3f * element->alpha());
    // Now 54 frames in all, 0.9 s, past the 0.7 s that delay and fade take together.
    runFrames(30);
    EXPECT_FALSE(element->sceneObject().activeSelf());
    element->show();
    runFrame();
    // The fade left alpha at its end value, so show has to reset it or the photo would be active
    // but invisible.
    EXPECT_FLOAT_EQ(element->alpha(), 1.0f);
    EXPECT_FLOAT_EQ(front->material()->color().a, 1.0f);
}

// A show asked for while a shrink or fade is still under way (or waits) is the last word: the
// photo ends shown, opaque and at its full size, whenever in the other step it came.
TEST(PhotoElement, AShowAskedForWhileAHideOrFadeRunsWins) {
    // The shrink lasts 0.2 s, 12 frames, and the fade with its delay 0.7 s, 42 frames. Frames 11
    // and 41 are therefore the last ones before each step would switch the object off.
    const struct {
        const char* name;
        void (PhotoElement::*first)();
        int framesBefore;
    } cases[] = {
        {"at the start of a shrink", &PhotoElement::hide, 0},
        {"in the middle of a shrink", &PhotoElement::hide, 6},
        {"in the last frame of a shrink", &PhotoElement::hide, 11},
        {"in the delay of a fade", &PhotoElement::fadeOut, 3},
        {"in the middle of a fade", &PhotoElement::fadeOut, 24},
        {"in the last frame of a fade", &PhotoElement::fadeOut, 41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* element = makeElement();
        element->setPhoto(photo(200, 100), "a", false, 1.5f);
        runFrame();
        (element->*c.first)();
        runFrames(c.framesBefore);
        ASSERT_TRUE(element->sceneObject().activeSelf()) << "the step has not ended yet";
        element->show();
        // One second is longer than either step, so a hide or fade that was not cancelled would
        // have switched the element off by the check.
        runFrames(60);
        EXPECT_TRUE(element->sceneObject().activeSelf());
        EXPECT_FLOAT_EQ(element->scaleFactor(), 1.5f);
        EXPECT_FLOAT_EQ(element->alpha(), 1.0f);
        // Removes the element so that the next case starts without it.
        engine::SceneObject::destroy(&element->sceneObject());
        runFrame();
    }
}

TEST(PhotoElement, FlashBlinksTheFrameInFrontUnlessANewPhotoStopsIt) {
    auto* element = makeElement();
    element->setPhoto(photo(200, 100), "a", false, 1);
    auto* outline = element->sceneObject().findPath("Outline");
    element->flash();
    EXPECT_TRUE(outline->activeSelf());
    EXPECT_FLOAT_EQ(outline->transform().localPosition().z, 0.01f);
    // Eight frames, about 0.13 s, are enough for the blink to end with the frame off, as it was
    // before the flash.
    runFrames(8);
    EXPECT_FALSE(outline->activeSelf());

    element->flash();
    runFrames(2);
    // Asks for a steady frame while the blink is under way. If the blink went on, its later steps
    // would switch this frame off within the 12 frames that follow.
    element->setPhoto(photo(200, 100), "a", true, 1);
    runFrames(12);
    EXPECT_TRUE(outline->activeSelf());
}

TEST(PhotoElement, TwoElementsTintTheirOwnFaces) {
    auto* a = makeElement();
    auto* b = makeElement();
    a->setPhoto(photo(10, 10), "a", false, 1);
    b->setPhoto(photo(10, 10), "b", false, 1);
    // Only the first element changes, so a material shared through the template would show up as
    // 0.5 on the second as well.
    a->alpha(0.5f);
    runFrame();
    auto alphaOf = [](PhotoElement* e) {
        return e->sceneObject().findPath("FrontFace")->getComponent<engine::MeshRenderer>()->material()->color().a;
    };
    EXPECT_FLOAT_EQ(alphaOf(a), 0.5f);
    EXPECT_FLOAT_EQ(alphaOf(b), 1.0f);
}
