// The mode tabs, the tab highlight by orientation, and the show/hide switch of the AR photos.
#include <glm/gtc/quaternion.hpp>

#include "hud_gameplay/HudFixture.h"

namespace {

// Reads the rotation about z in degrees. The highlight must be active, so the HUD has to be open.
float highlightTurn() {
    return glm::degrees(glm::eulerAngles(engine::SceneObject::find("ButtonBacking")->transform().localRotation()).z);
}

}  // namespace

// Seen from the middle tab, a turn to landscape takes an offset (x, 0) to (0, x): the camera tab's
// (-300, 0) becomes (0, -300). The middle tab's offset is zero and therefore stays, while the 90
// degree turn applies to it as well.
TEST_F(HudTest, RotatingMovesTheTabHighlightOnlyInTheCameraModeAndTurnsItInEvery) {
    openHud();
    EXPECT_EQ(anchored("ButtonBacking"), glm::vec2(0, 0));
    rotateTo(1920, 1080);
    EXPECT_EQ(anchored("ButtonBacking"), glm::vec2(0, 0)) << "create mode's tab is in the middle in both";
    EXPECT_NEAR(highlightTurn(), 90, 0.01);
    rotateTo(1080, 1920);
    ASSERT_TRUE(press("ButtonCameraMode"));
    EXPECT_EQ(anchored("ButtonBacking"), glm::vec2(-300, 0));
    EXPECT_NEAR(highlightTurn(), 0, 0.01);
    rotateTo(1920, 1080);
    EXPECT_EQ(anchored("ButtonBacking"), glm::vec2(0, -300));
    EXPECT_NEAR(highlightTurn(), 90, 0.01);
    // Tab and highlight share only the coordinate along the edge, here -300. The tab's inset of 70
    // from the edge is not part of the highlight's position.
    EXPECT_EQ(anchored("ButtonCameraMode"), glm::vec2(-70, -300));
    // Choosing a tab while already in landscape must place the highlight by the current
    // orientation, with no rotation event to correct it.
    ASSERT_TRUE(press("ButtonMapMode"));
    EXPECT_EQ(anchored("ButtonBacking"), glm::vec2(0, 300));
}

TEST_F(HudTest, AScreenAsWideAsHighIsLaidOutAsPortrait) {
    openHud();
    ASSERT_TRUE(press("ButtonCameraMode"));
    // Equal sides are the boundary of the width > height test, so the layout must fall on the
    // portrait side: offsets along x and no turn.
    rotateTo(1000, 1000);
    EXPECT_EQ(anchored("ButtonBacking"), glm::vec2(-300, 0));
    EXPECT_NEAR(highlightTurn(), 0, 0.01);
    EXPECT_EQ(anchored("RecordButton"), glm::vec2(0, 300));
    EXPECT_EQ(anchored("VideoRecordTimer"), glm::vec2(0, -288));
}

// The names cross over: ButtonCameraMode leads to HUD_STATE::VIEW and ButtonViewMode to
// HUD_STATE::CAPTURE.
TEST_F(HudTest, RetappingATabDoesNothingButTheMapTabAnnouncesAgainWithoutASecondAnalyticsEvent) {
    openHud();
    ASSERT_TRUE(press("ButtonCameraMode"));
    ASSERT_TRUE(press("ButtonCameraMode"));
    EXPECT_EQ(modeCount(HUD_STATE::VIEW), 1);
    EXPECT_EQ(analytics->count("camera_mode"), 1);
    ASSERT_TRUE(press("ButtonViewMode"));
    ASSERT_TRUE(press("ButtonViewMode"));
    // The count runs from SetUp, so opening the HUD must not add a CAPTURE event beside the one
    // from the press.
    EXPECT_EQ(modeCount(HUD_STATE::CAPTURE), 1);
    EXPECT_EQ(analytics->count("capture_mode"), 1);
    // Given a value first, so that the empty string after the press shows the map tab clearing it.
    QZ::Cloud::set(CLOUD::STRING_PREVIEW_IMAGE, std::string("2026-12-24T10:15:001"));
    ASSERT_TRUE(press("ButtonMapMode"));
    EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE), "");
    ASSERT_TRUE(press("ButtonMapMode"));
    // Two taps give two mode events, but only the first, which really changes the mode, is
    // reported to analytics.
    EXPECT_EQ(modeCount(HUD_STATE::MAP), 2);
    EXPECT_EQ(analytics->count("map_mode"), 1);
    EXPECT_EQ(hud->hudState(), HUD_STATE::MAP);
    EXPECT_TRUE(shown("MapButtonBacking"));
    EXPECT_FALSE(shown("ARViewButton"));
    EXPECT_FALSE(shown("ReorientContainer"));
    // The preview's map button: the map again, without analytics.
    ConstantsEvent::dispatchJumpToMap();
    EXPECT_EQ(modeCount(HUD_STATE::MAP), 3);
    EXPECT_EQ(analytics->count("map_mode"), 1);
}

TEST_F(HudTest, TheShowHideButtonHidesFirstThenShowsWithItsNoticesAndSprites) {
    openHud();
    ASSERT_TRUE(press("ARViewButton"));
    // One entry after one press also shows that opening the HUD raised no visibility event, and
    // that the photos count as visible at the start.
    EXPECT_EQ(arVisible, std::vector<bool>{false});
    EXPECT_EQ(spriteOf("ARViewButton"), "button_view_AR_off");
    EXPECT_EQ(count(Manifest::Sprite::notification_hidingall().path), 1);
    ASSERT_TRUE(press("ARViewButton"));
    // The extra parentheses are needed because the comma inside the braces would otherwise split
    // the macro's arguments.
    EXPECT_EQ(arVisible, (std::vector<bool>{false, true}));
    EXPECT_EQ(spriteOf("ARViewButton"), "button_view_AR_on");
    EXPECT_EQ(count(Manifest::Sprite::notification_showingall().path), 1);
}

TEST_F(HudTest, TheReorientButtonsAreFoundByTheWorldAndRaiseTheirEvents) {
    openHud();
    EXPECT_FALSE(shown("ButtonReorient")) << "the world hides it until a photo is selected";
    EXPECT_TRUE(shown("ButtonReorientPosition"));
    int reorients = 0;
    // The bus takes an object and a member function, so a local counter needs a small type of its
    // own.
    struct Counter {
        int* n;
        void on() { ++*n; }
    } counter{&reorients};
    ConstantsEvent::eventReorientPosition.subscribe(&counter, &Counter::on);
    ASSERT_TRUE(press("ButtonReorientPosition"));
    // Unsubscribed with the same pair before the counter goes out of scope, as the static event
    // would otherwise keep its address.
    ConstantsEvent::eventReorientPosition.unsubscribe(&counter, &Counter::on);
    EXPECT_EQ(reorients, 1);
}

TEST_F(HudTest, AfterTheScreenIsGoneAChangeOfGpsRaisesNothingForIt) {
    openHud();
    ScreenManager::closeAllScreens();
    // A few frames let the closing finish. Notices from the HUD's own opening are then dropped, so
    // the list holds only what the dispatch below raises; the fixture is still listening.
    step(3);
    notices.clear();
    ConstantsApp::GPS_UNAVAILABLE = true;
    ConstantsEvent::dispatchGPSAvailabilityUpdate();
    EXPECT_TRUE(notices.empty());
}

// Most bottom controls turn as (x, y) to (-y, x): the camera tab's (-300, 70) becomes (-70, -300).
// CaptureButton differs, as its -9.7 stays horizontal: (-9.7, 300) becomes (-300 - 9.7, 0). The
// corner buttons change their anchor corner, and the two texts keep their anchors and change only
// in height.
TEST_F(HudTest, TheControlsSitAlongTheBottomInPortraitAndAlongTheRightInLandscape) {
    struct Place {
        const char* name;
        glm::vec2 portrait, portraitAnchor, landscape, landscapeAnchor;
    };
    const glm::vec2 bottom(0.5f, 0), right(1, 0.5f);
    const Place places[] = {
        {"ButtonCameraMode", {-300, 70}, bottom, {-70, -300}, right},
        {"ButtonViewMode", {0, 70}, bottom, {-70, 0}, right},
        {"ButtonMapMode", {300, 70}, bottom, {-70, 300}, right},
        {"CapButtons", {0, 0}, bottom, {0, 0}, right},
        {"CaptureButton", {-9.7f, 300}, {0.5f, 0.5f}, {-309.7f, 0}, {0.5f, 0.5f}},
        {"CaptureRotateCameraButton", {205, 300}, {0.5f, 0.5f}, {-300, 205}, {0.5f, 0.5f}},
        {"ButtonReorientPosition", {100, -75}, {0, 1}, {100, 75}, {0, 0}},
        {"ARViewButton", {-100, -75}, {1, 1}, {100, -75}, {0, 1}},
        {"InfoText", {0, 570}, bottom, {0, 255}, bottom},
        {"ModeText", {0, -205}, {0.5f, 1}, {0, -100}, {0.5f, 1}},
    };
    openHud();
    // Portrait comes first because openHud leaves the screen that way; the turn is not undone
    // between the rounds.
    for (bool landscape : {false, true}) {
        if (landscape) rotateTo(1920, 1080);
        for (const Place& p : places) {
            SCOPED_TRACE(std::string(p.name) + (landscape ? " landscape" : " portrait"));
            auto* rect = object(p.name)->getComponent<engine::UiRect>();
            const glm::vec2 at = rect->anchoredPosition();
            EXPECT_NEAR(at.x, (landscape ? p.landscape : p.portrait).x, 0.01);
            EXPECT_NEAR(at.y, (landscape ? p.landscape : p.portrait).y, 0.01);
            // Equal minimum and maximum anchors mean the control hangs from one point and does not
            // stretch with its parent.
            EXPECT_EQ(rect->anchorMin(), landscape ? p.landscapeAnchor : p.portraitAnchor);
            EXPECT_EQ(rect->anchorMax(), landscape ? p.landscapeAnchor : p.portraitAnchor);
        }
    }
}
