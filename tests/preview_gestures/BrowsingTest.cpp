// Browsing the photos in the preview: the row follows a sideways drag, and on release it slides on
// to the neighbour (dragged past a quarter of the width, or flicked faster than 20 px/s) or
// springs back; the ends of the list do not wrap; touches during a slide are ignored; the first
// touch dismisses a tutorial and still drags.
#include <gtest/gtest.h>

#include "preview_support/PreviewStage.h"

using namespace preview_testing;

namespace {

class Browsing : public PreviewStage {
protected:
    static float rowX() { return object("Images")->transform().localPosition().x; }
    static float alphaOf(const char* name) {
        engine::SceneObject* o = object(name);
        auto* graphic = o ? o->getComponent<engine::Graphic>() : nullptr;
        return graphic ? graphic->drawnColor().a : -1;
    }
    // A drag of dx from the middle of the photo, released with a last movement of flick pixels
    // in the release frame (0: held still before letting go).
    void swipe(float dx, float flick = 0) {
        const glm::vec2 from{540, 1100};
        down(from);
        for (int i = 1; i <= 8; ++i) move(from + glm::vec2(dx * static_cast<float>(i) / 8, 0));
        runFrame();
        up(from + glm::vec2(dx + flick, 0));
    }
};

}  // namespace

TEST_F(Browsing, TheRowFollowsTheFingerSideways) {
    addPhotos(3);
    openPreview(uid(1));
    down({540, 1100});
    EXPECT_TRUE(preview->isDragging());
    move({400, 1130});
    EXPECT_FLOAT_EQ(rowX(), -140);
    move({700, 900});
    EXPECT_FLOAT_EQ(rowX(), 160);
}

TEST_F(Browsing, ReleasingSlidesOnOrSpringsBackByDistanceAndFlickSpeed) {
    struct Case {
        const char* name;
        int count, index;
        float dx, flick;  // flick: pixels moved in the last frame, 1/60 s
        int expected;
    };
    const Case cases[] = {
        {"past a quarter to the left, slowly", 3, 1, -280, 0, 2},
        {"past a quarter to the right, slowly", 3, 1, 280, 0, 0},
        {"short of a quarter, slowly", 3, 1, -260, 0, 1},
        {"short of a quarter to the right, slowly", 3, 1, 260, 0, 1},
        {"a short quick flick to the left", 3, 1, -30, -10, 2},
        {"a short quick flick to the right", 3, 1, 30, 10, 0},
        {"a flick just over 20 px/s", 3, 1, -5, -0.4f, 2},     // 24 px/s
        {"a release just under 20 px/s", 3, 1, -5, -0.3f, 1},  // 18 px/s
        {"leftwards on the last photo", 3, 2, -500, -20, 2},
        {"rightwards on the first photo", 3, 0, 500, 20, 0},
        {"either way on the only photo", 1, 0, -500, -20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerData::photos.clear();
        addPhotos(c.count);
        openPreview(uid(c.index));
        swipe(c.dx, c.flick);
        EXPECT_TRUE(preview->isSliding());
        EXPECT_FALSE(preview->isDragging());
        settle();
        EXPECT_EQ(preview->photoIndex(), c.expected);
        EXPECT_FLOAT_EQ(rowX(), 0);
        EXPECT_TRUE(showsPhoto("PreviewImage", uid(c.expected)));
        EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE), uid(c.expected));
        EXPECT_EQ(preview->currentPhoto(), PlayerData::photos[static_cast<size_t>(c.expected)]);
        EXPECT_EQ(text("PlaceText"), "Place " + std::to_string(c.expected));
        EXPECT_EQ(shown("LastImage"), c.expected > 0);
        EXPECT_EQ(shown("NextImage"), c.expected < c.count - 1);
        ScreenManager::closeAllScreens();
        runFrame();
    }
}

TEST_F(Browsing, TheRowSlidesAFullWidthAndSnapsBackAsTheNextPhotoLoads) {
    addPhotos(3);
    openPreview(uid(1));
    swipe(-300);
    float lowest = 0;
    while (preview->isSliding()) {
        lowest = std::min(lowest, rowX());
        if (rowX() < -900) {
            EXPECT_TRUE(showsPhoto("NextImage", uid(2))) << "the neighbour slides into view";
        }
        runFrame();
    }
    // The last frame of the slide reaches -1080 and snaps back to 0 in the same step.
    EXPECT_LT(lowest, -900);
    EXPECT_GE(lowest, -1080);
    EXPECT_FLOAT_EQ(rowX(), 0);
    EXPECT_TRUE(showsPhoto("PreviewImage", uid(2)));
}

TEST_F(Browsing, TheDetailsAndWheelsFadeOutForADragAndBackInAfterIt) {
    addPhotos(2);
    openPreview(uid(0));
    down({540, 1100});
    runFrames(20);
    for (const char* label : {"PlaceText", "GPSText", "DayTimeText", "MonthText2", "DayText2", "YearText2"})
        EXPECT_FLOAT_EQ(alphaOf(label), 0) << label;
    up({540, 1100});
    settle();
    runFrames(20);
    for (const char* label : {"PlaceText", "GPSText", "DayTimeText", "MonthText2", "DayText2", "YearText2"})
        EXPECT_FLOAT_EQ(alphaOf(label), 1) << label;
}

TEST_F(Browsing, ATouchThatBeginsDuringASlideIsIgnoredAlsoAfterTheSlide) {
    addPhotos(3);
    openPreview(uid(0));
    swipe(-300);
    ASSERT_TRUE(preview->isSliding());
    down({300, 1100}, 1);
    EXPECT_FALSE(preview->isDragging());
    settle();
    ASSERT_FALSE(preview->isSliding());
    move({100, 1100}, 1);
    move({0, 1100}, 1);
    EXPECT_FALSE(preview->isDragging());
    EXPECT_FLOAT_EQ(rowX(), 0);
    up({0, 1100}, 1);
    settle();
    EXPECT_EQ(preview->photoIndex(), 1);
}

TEST_F(Browsing, ACancelledTouchSpringsTheRowBack) {
    addPhotos(3);
    openPreview(uid(1));
    down({540, 1100});
    move({100, 1100});
    cancel();
    EXPECT_FALSE(preview->isDragging());
    settle();
    EXPECT_EQ(preview->photoIndex(), 1);
    EXPECT_FLOAT_EQ(rowX(), 0);
    // And the next touch browses as usual.
    swipe(-400);
    settle();
    EXPECT_EQ(preview->photoIndex(), 2);
}

TEST_F(Browsing, TheFirstTouchDismissesTheTutorialForGoodAndStillDrags) {
    addPhotos(3);
    PlayerData::flagPreviewTutorial = true;
    openPreview(uid(1));
    ASSERT_TRUE(preview->isTimelineTutorialShown());
    down({540, 1100});
    EXPECT_FALSE(PlayerData::flagPreviewTutorial);
    EXPECT_FALSE(preview->isTimelineTutorialShown());
    EXPECT_TRUE(preview->isDragging());
    move({100, 1100});
    EXPECT_FLOAT_EQ(rowX(), -440);
    runFrames(35);
    EXPECT_FALSE(shown("PreviewTutorialOverlay")) << "gone once faded";
    up({100, 1100});
    settle();
    EXPECT_EQ(preview->photoIndex(), 2);

    // Not shown again on the next opening.
    ScreenManager::closeAllScreens();
    runFrame();
    openPreview(uid(0));
    EXPECT_FALSE(shown("PreviewTutorialOverlay"));
}

TEST_F(Browsing, AFlickOnASmallScreenIsMeasuredInPixelsAndADragFollowsTheFingerExactly) {
    engine::Screen::size(540, 960);  // half the reference size: a canvas unit is half a pixel
    addPhotos(3);
    openPreview(uid(1));
    down({270, 500});
    move({200, 500});
    EXPECT_FLOAT_EQ(rowX(), -140) << "70 pixels are 140 canvas units here";
    move({130, 500});
    runFrame();
    up({130, 500});
    settle();
    EXPECT_EQ(preview->photoIndex(), 2) << "280 of 1080 units is past a quarter";
}

// Photos pinned at one spot that the map opened as a group are browsed among themselves, in the
// library's order; the next opening of the preview browses every photo again.
TEST_F(Browsing, AGroupFromTheMapIsBrowsedAmongItselfAndOnlyOnce) {
    addPhotos(4);
    QZ::Cloud::set(CLOUD::STRING_PREVIEW_GROUP, uid(1) + "\n" + uid(3) + "\n");
    openPreview(uid(1));
    EXPECT_FALSE(shown("LastImage")) << "the first of the group";
    EXPECT_TRUE(shown("NextImage"));
    swipe(-300);
    settle();
    EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE), uid(3));
    EXPECT_TRUE(showsPhoto("PreviewImage", uid(3)));
    EXPECT_FALSE(shown("NextImage")) << "the last of the group, though the library has more";
    swipe(-300);
    settle();
    EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE), uid(3));
    EXPECT_TRUE(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_GROUP).empty());

    ScreenManager::closeAllScreens();
    runFrame();
    openPreview(uid(1));
    EXPECT_TRUE(shown("LastImage")) << "opened from the AR view: every photo";
    swipe(-300);
    settle();
    EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE), uid(2));
}
