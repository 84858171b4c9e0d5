// Swipes between the shutter's variants, the tutorial overlays and their saved flags, and the
// notice banner with its location notice, which yields to the others.
#include "engine/core/Transform.h"
#include "hud_gameplay/HudFixture.h"
#include "qz/tween/SceneObjectTween.h"

namespace {

// Reads the transform's local position, which is what the slide moves. The button must be active,
// so a reading during the slide also shows that its group has not been hidden yet.
float localX(const std::string& name) { return engine::SceneObject::find(name)->transform().localPosition().x; }

}  // namespace

class HudSwipes : public HudTest {
protected:
    // The flags are cleared after the base SetUp and before any test opens the HUD, so no tutorial
    // overlay takes part in the swipe tests.
    void SetUp() override {
        HudTest::SetUp();
        tutorialsSeen();
    }
};

TEST_F(HudSwipes, InPortraitASwipeLeftSlidesTheScreenshotButtonInFromTheRightAndHidesTheVideoControls) {
    openHud();
    ASSERT_TRUE(press("ButtonCameraMode"));
    ConstantsEvent::dispatchSwipe(SWIPE::LEFT);
    // The mode changes inside the dispatch, before any frame runs; only the slide takes time. That
    // is why other tests can check the mode right after a swipe.
    EXPECT_FALSE(hud->isVideoMode());
    ASSERT_TRUE(shown("PhotoButtons"));
    // Six frames are half of the 0.2 s slide, so both buttons must be on their way. The bounds are
    // wide so that the easing curve can change without breaking the test.
    seconds(0.1f);
    EXPECT_GT(localX("PictureButton"), 50) << "enters from +200";
    EXPECT_LT(localX("PictureButton"), 200);
    EXPECT_LT(localX("RecordButton"), -50) << "leaves towards -200";
    seconds(0.1f);
    EXPECT_NEAR(localX("PictureButton"), 0, 0.01);
    // The outgoing group is switched off only at the end of the slide, as it has to stay active to
    // be seen leaving.
    EXPECT_FALSE(shown("VideoButtons"));
    EXPECT_FALSE(shown("VideoRecordTimer"));
    // And back.
    ConstantsEvent::dispatchSwipe(SWIPE::RIGHT);
    seconds(0.2f);
    EXPECT_TRUE(hud->isVideoMode());
    EXPECT_TRUE(shown("VideoButtons"));
    EXPECT_FALSE(shown("PhotoButtons"));
    EXPECT_NEAR(localX("RecordButton"), 0, 0.01);
}

TEST_F(HudSwipes, OnlySwipesAlongTheEdgeOfTheControlsCount) {
    struct Case {
        int w, h;
        SWIPE dir;
        bool switches;
    };
    // Left and right count in portrait, up and down in landscape. A square screen accepts neither
    // swipe tried here, although its layout is the portrait one. Cases run in order on a single
    // HUD, so each starts from the variant the last one left.
    for (const Case& c : {Case{1080, 1920, SWIPE::UP, false}, Case{1080, 1920, SWIPE::DOWN, false},
                          Case{1080, 1920, SWIPE::RIGHT, true}, Case{1920, 1080, SWIPE::RIGHT, false},
                          Case{1920, 1080, SWIPE::LEFT, false}, Case{1920, 1080, SWIPE::UP, true},
                          Case{1000, 1000, SWIPE::LEFT, false}, Case{1000, 1000, SWIPE::UP, false}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + toString(c.dir));
        // The HUD is opened once, in the fixture's starting size, and every case then turns it.
        if (!hud) openHud();
        rotateTo(c.w, c.h);
        // Compared with the value before the swipe, not with a fixed one: the first switching case
        // flips it and the second flips it back.
        const bool before = hud->isExternalMode();
        ConstantsEvent::dispatchSwipe(c.dir);
        seconds(0.2f);
        EXPECT_EQ(hud->isExternalMode() != before, c.switches);
    }
}

TEST_F(HudSwipes, SwipesAreIgnoredWhileRecordingAndWhileAnotherScreenIsInFront) {
    openHud();
    ASSERT_TRUE(press("ButtonCameraMode"));
    ASSERT_TRUE(press("RecordButton"));
    ConstantsEvent::dispatchSwipe(SWIPE::LEFT);
    seconds(0.2f);
    EXPECT_TRUE(hud->isVideoMode());
    EXPECT_TRUE(shown("VideoButtons"));
    // The second press ends the recording, so that from here on only the other screen can be the
    // reason for an ignored swipe.
    ASSERT_TRUE(press("RecordButton"));
    // Another screen over the HUD (the photo preview is one): its swipes are its own.
    ScreenManager::openScreen(Manifest::Screen::ScreenPause);
    step(3);
    ConstantsEvent::dispatchSwipe(SWIPE::LEFT);
    EXPECT_TRUE(hud->isVideoMode());
    ScreenManager::closeScreen(Manifest::Screen::ScreenPause);
    // Twenty frames, a third of a second, let the pause screen leave and the HUD come to the front
    // again.
    step(20);
    // The same swipe now works, which shows that the earlier ones were refused for the recording
    // and the covering screen and not for some lasting state.
    ConstantsEvent::dispatchSwipe(SWIPE::LEFT);
    EXPECT_FALSE(hud->isVideoMode());
}

TEST_F(HudSwipes, InTheMapSwipesDoNothing) {
    openHud();
    ASSERT_TRUE(press("ButtonMapMode"));
    ConstantsEvent::dispatchSwipe(SWIPE::LEFT);
    // Video and external are the starting variants' values, true and false, and they belong to
    // different modes, so both are checked for a swipe that leaked through the map.
    EXPECT_TRUE(hud->isVideoMode());
    EXPECT_FALSE(hud->isExternalMode());
}

// Tutorial flags are as a first run has them: every overlay still to be shown.
TEST_F(HudTest, TheCaptureOverlayIsDismissedByTheFirstTouchAfterItsFadeInOnly) {
    openHud();  // 70 frames: past the fade-in
    EXPECT_TRUE(shown("TutorialOverlay"));
    EXPECT_TRUE(hud->tutorialMessageShown());
    EXPECT_EQ(spriteOf("TutorialOverlay"), "capturecreate_portrait");
    EXPECT_EQ(object("TutorialOverlay")->transform().localPosition(), ScreenGameplay::TUT_POS_PORTRAIT);
    touch();
    EXPECT_FALSE(PlayerData::flagCaptureTutorial);
    // Dismissing an overlay clears its own flag only; the camera mode's must survive to show the
    // next one.
    EXPECT_TRUE(PlayerData::flagCameraTutorial);
    seconds(0.6f);
    EXPECT_FALSE(shown("TutorialOverlay"));

    // The camera mode's overlay: a touch while it fades in does not count.
    ASSERT_TRUE(press("ButtonCameraMode"));
    EXPECT_EQ(hud->tutorialType(), TUTORIAL_TYPE::VIEW);
    // Five frames and the two of the touch reach about 0.12 s into the fade-in, so this touch must
    // be ignored and the flag kept.
    step(5);
    touch();
    EXPECT_TRUE(PlayerData::flagCameraTutorial);
    // By now the fade-in has ended, and the next touch counts.
    seconds(0.6f);
    EXPECT_TRUE(hud->tutorialMessageShown());
    touch();
    EXPECT_FALSE(PlayerData::flagCameraTutorial);
    EXPECT_TRUE(PlayerData::flagSelectTutorial);
    EXPECT_TRUE(PlayerData::flagMapTutorial);
}

TEST_F(HudTest, TheAddPhotoOverlayComesWithTheFirstSwipeToTheGalleryButtonAndItsFlagGoesOnlyWhileItShows) {
    // With the capture overlay already seen, opening shows nothing, so the overlay checked below
    // can only come from the swipe.
    PlayerData::flagCaptureTutorial = false;
    openHud();
    EXPECT_FALSE(shown("TutorialOverlay"));
    ConstantsEvent::dispatchSwipe(SWIPE::LEFT);
    // 0.6 s covers the button's slide and the overlay's fade-in, so the later touch is accepted.
    seconds(0.6f);
    EXPECT_EQ(hud->tutorialType(), TUTORIAL_TYPE::ADD_PHOTO);
    EXPECT_EQ(spriteOf("TutorialOverlay"), "addphoto_portrait");
    // Turned to landscape while it waits, it takes the landscape picture.
    rotateTo(1920, 1080);
    EXPECT_EQ(spriteOf("TutorialOverlay"), "addphoto_landscape");
    EXPECT_EQ(object("TutorialOverlay")->transform().localPosition(), ScreenGameplay::TUT_POS_LANDSCAPE);
    touch();
    EXPECT_FALSE(PlayerData::flagAddPhotoTutorial);
    EXPECT_TRUE(PlayerData::flagSelectTutorial);
}

TEST_F(HudTest, AnOverlayStillFadingInTakesThePictureOfAScreenTurnedMeanwhile) {
    tutorialsSeen();
    PlayerData::flagCameraTutorial = true;
    openHud();
    ASSERT_TRUE(press("ButtonCameraMode"));
    step(5);
    // Guards the setup: were the overlay already fully in, the test would pass without touching
    // the case it is about.
    ASSERT_FALSE(hud->tutorialMessageShown());
    EXPECT_EQ(spriteOf("TutorialOverlay"), "cameramode_portrait");
    rotateTo(1920, 1080);
    EXPECT_EQ(spriteOf("TutorialOverlay"), "cameramode_landscape");
    EXPECT_EQ(object("TutorialOverlay")->transform().localPosition(), ScreenGameplay::TUT_POS_LANDSCAPE);
}

TEST_F(HudTest, TheSelectionOverlayFromTheWorldStaysOverATabWhoseFlagIsCleared) {
    tutorialsSeen();
    PlayerData::flagSelectTutorial = true;
    openHud();
    // Raised by hand in place of the world. The HUD is on the create tab, whose own flag is
    // already cleared, and that must not take this overlay away.
    ConstantsEvent::dispatchARTutorial();
    seconds(0.6f);
    EXPECT_EQ(hud->tutorialType(), TUTORIAL_TYPE::AR_PREVIEW);
    EXPECT_TRUE(shown("TutorialOverlay"));
    touch();
    EXPECT_FALSE(PlayerData::flagSelectTutorial);
}

TEST_F(HudTest, TheGpsNoticeStaysWhileThereIsNoLocationButYieldsToOtherNoticesAndComesBackAfterThem) {
    tutorialsSeen();
    openHud();
    ASSERT_TRUE(press("CaptureFlashButton"));  // a notice fading
    // The flash notice has only begun to fade when the fix is lost, so the location notice has to
    // take over a box in use.
    step(10);
    // The location service loses the fix; the availability change is announced on the next frame.
    ConstantsApp::GPS_UNAVAILABLE = true;
    step();
    EXPECT_TRUE(hud->gpsNoticePinned());
    EXPECT_EQ(spriteOf("InfoText"), "notification_GPSunavailable");
    // Longer than the 2.5 s in which an ordinary notice fades, so full alpha afterwards means that
    // it is pinned.
    seconds(3);
    EXPECT_EQ(spriteOf("InfoText"), "notification_GPSunavailable") << "stays, not faded";
    EXPECT_NEAR(object("InfoText")->getComponent<QZ::Tween::SceneObjectTween>()->alpha(), 1, 1e-4);

    // Another notice takes the box and fades as usual; the location notice comes back after it.
    ASSERT_TRUE(press("CaptureFlashButton"));
    EXPECT_EQ(spriteOf("InfoText"), "notification_flashoff");
    seconds(1.5f);
    ASSERT_TRUE(press("CaptureFlashButton"));
    EXPECT_EQ(spriteOf("InfoText"), "notification_flashon") << "a notice over a fading one is not covered";
    // Now 3 s after the first flash notice but only 1.5 s after the second. The return of the
    // location notice must be timed from the latest one, or it would cover the second here.
    seconds(1.5f);
    EXPECT_EQ(spriteOf("InfoText"), "notification_flashon");
    // This makes 2.5 s since the second notice, so the box is free and the location notice is
    // back.
    seconds(1.0f);
    EXPECT_EQ(spriteOf("InfoText"), "notification_GPSunavailable");
    EXPECT_NEAR(object("InfoText")->getComponent<QZ::Tween::SceneObjectTween>()->alpha(), 1, 1e-4);
    EXPECT_TRUE(hud->gpsNoticePinned());

    // Regaining the position removes the pinned notice within one frame, with the object switched
    // off and no fade.
    ConstantsApp::GPS_UNAVAILABLE = false;
    step();
    EXPECT_FALSE(hud->gpsNoticePinned());
    EXPECT_FALSE(shown("InfoText"));
    ASSERT_TRUE(press("CaptureFlashButton"));
    EXPECT_EQ(spriteOf("InfoText"), "notification_flashoff");
    // An ordinary notice ends differently: it reaches alpha 0 but stays active and keeps its
    // sprite, so alpha has to be checked, as shown would still be true.
    seconds(2.5f);
    EXPECT_TRUE(shown("InfoText")) << "faded out, still active";
    EXPECT_NEAR(object("InfoText")->getComponent<QZ::Tween::SceneObjectTween>()->alpha(), 0, 1e-4);
    EXPECT_EQ(spriteOf("InfoText"), "notification_flashoff") << "no location notice once the position is back";
}

TEST_F(HudTest, WithNoLocationSourceAtAllTheNoticeSaysHowToGiveOne) {
    tutorialsSeen();
    // Both values are set before openHud, which is when the location service gets started. The
    // missing source selects a different picture from that of a lost fix.
    location->statusAfterStart = services::LocationStatus::Failed;
    location->sourceMissing = true;
    openHud();
    // The flag comes from the app reacting to the fake, not from the test, so this confirms the
    // failure got through.
    ASSERT_TRUE(ConstantsApp::GPS_UNAVAILABLE);
    EXPECT_TRUE(hud->gpsNoticePinned());
    EXPECT_EQ(spriteOf("InfoText"), "notification_nolocationsource");
    ASSERT_TRUE(press("CaptureFlashButton"));
    // After the flash notice has faded, the pinned notice must return with its own picture and not
    // with the general one for a lost fix.
    seconds(2.5f);
    EXPECT_EQ(spriteOf("InfoText"), "notification_nolocationsource");
}

TEST_F(HudTest, WithoutAFixAtStartTheGpsNoticeIsPinnedAtOnce) {
    tutorialsSeen();
    // Failed from the start, so there is no change from available to unavailable to react to; the
    // HUD has to pin the notice from the state it finds.
    location->statusAfterStart = services::LocationStatus::Failed;
    openHud();
    ASSERT_TRUE(ConstantsApp::GPS_UNAVAILABLE);
    EXPECT_TRUE(hud->gpsNoticePinned());
    EXPECT_TRUE(shown("InfoText"));
}
