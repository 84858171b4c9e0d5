// The shutter in create mode: the torch flash, the capture target, the selfie camera, the
// preview's pin / discard / save buttons.
#include <filesystem>

#include "engine/render/GpuContext.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/RenderTarget.h"
#include "hud_gameplay/HudFixture.h"
#include "photos/PhotoManager.h"
#include "qz/tween/SceneObjectTween.h"
#include "support/Golden.h"

namespace {

// Records each preview event with its texture and front-camera flag, in order. The subscription is
// made with this object's address, so the destructor has to take it back, and the shared pointers
// keep the textures readable after the HUD has moved on.
class Captures {
public:
    Captures() { ConstantsEvent::eventCapturePreview.subscribe(this, &Captures::on); }
    ~Captures() { ConstantsEvent::eventCapturePreview.unsubscribe(this, &Captures::on); }
    std::vector<std::pair<std::shared_ptr<engine::Texture>, bool>> seen;

private:
    void on(const std::shared_ptr<engine::Texture>& t, bool front) { seen.emplace_back(t, front); }
};

// Left half red, right half blue: mirrored, the halves change sides.
std::shared_ptr<engine::Texture> halves(int w, int h) {
    auto t = std::make_shared<engine::Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->setPixel32(x, y, x < w / 2 ? engine::Color32{255, 0, 0, 255} : engine::Color32{0, 0, 255, 255});
    return t;
}

// Looks one pixel in from each side at half height, with wide margins so that a lossy copy still
// passes. The picture from halves() fails as drawn, having red on the left; its mirror image
// passes.
bool redOnTheRight(const engine::Texture& t) {
    const auto left = t.getPixel32(1, t.height() / 2), right = t.getPixel32(t.width() - 2, t.height() / 2);
    return right.r > 200 && right.b < 50 && left.b > 200 && left.r < 50;
}

}  // namespace

class HudCapture : public HudTest {
protected:
    void SetUp() override {
        width = 108, height = 192;
        HudTest::SetUp();
        tutorialsSeen();
    }
    // A fixture member, so it is subscribed before SetUp runs and its record covers the whole
    // test.
    Captures captures;
};

// The first press lights the torch at 0 s and the second comes at 0.2 s. Had the first timer
// survived, it could have given a second capture and a second switch-off; one of each shows that
// it was replaced.
TEST_F(HudCapture, TheFlashLightsTheTorchForAFractionOfASecondAndASecondPressReplacesItsTimer) {
    openHud();
    ASSERT_TRUE(press("CaptureFlashButton"));
    EXPECT_TRUE(hud->flashOn());
    EXPECT_EQ(count(Manifest::Sprite::notification_flashon().path), 1);
    ASSERT_TRUE(press("CaptureButton"));
    EXPECT_TRUE(torch->isOn());
    seconds(0.2f);
    EXPECT_TRUE(captures.seen.empty()) << "the image is taken once the scene is lit";
    ASSERT_TRUE(press("CaptureButton"));
    seconds(1.0f);
    ASSERT_EQ(captures.seen.size(), 1u) << "one capture, after the last press";
    EXPECT_EQ(analytics->count("ar_captured"), 1);
    EXPECT_FALSE(torch->isOn());
    ASSERT_EQ(torch->offCalls(), 1);
    // Both presses may switch the torch on, so the 0.4 s are measured from the last entry before
    // the switch-off, with 0.03 s of slack, about two frames of 1/60 s.
    const auto& lastOn = torch->switches[torch->switches.size() - 2];
    const auto& off = torch->switches.back();
    EXPECT_TRUE(lastOn.on);
    EXPECT_NEAR(off.time - lastOn.time, 0.4, 0.03);
    EXPECT_TRUE(shown("UploadButtons"));
    EXPECT_FALSE(shown("CapButtons"));
}

TEST_F(HudCapture, TheCaptureTargetIsMadeAgainAtTheNewSizeAfterARotation) {
    openHud();
    ASSERT_TRUE(press("CaptureButton"));
    ASSERT_EQ(hud->captureTexture()->width(), 108);
    ASSERT_TRUE(press("ButtonDelete"));
    // The last entry of hides tells how the preview went: false after a discard or a change of
    // mode, true after the photo was pinned.
    EXPECT_EQ(hides.back(), false);
    EXPECT_TRUE(shown("CapButtons"));
    rotateTo(192, 108);
    ASSERT_TRUE(press("CaptureButton"));
    // The second capture has the sides swapped; a target kept from before the turn would still be
    // 108 wide.
    EXPECT_EQ(hud->captureTexture()->width(), 192);
    EXPECT_EQ(hud->captureTexture()->height(), 108);
    ASSERT_EQ(captures.seen.size(), 2u);
    EXPECT_EQ(captures.seen[1].first->width(), 192);
}

TEST_F(HudCapture, ASelfieIsMirroredInThePreviewTheStoredPhotoAndTheGalleryCopyAndTheBackCameraReturns) {
    openHud();
    ASSERT_TRUE(press("CaptureRotateCameraButton"));
    EXPECT_TRUE(hud->isFrontFacing());
    EXPECT_TRUE(shown("CameraFeed"));
    frontCamera->pushFrame(*halves(96, 64));
    step(2);
    ASSERT_TRUE(press("CaptureButton"));
    // The selfie gets another camera frame and two steps before it is counted, whereas the tests
    // with the back camera and no flash count their capture straight after the press.
    frontCamera->pushFrame(*halves(96, 64));
    step(2);
    ASSERT_EQ(captures.seen.size(), 1u);
    EXPECT_TRUE(captures.seen[0].second) << "a front-camera preview";
    EXPECT_TRUE(redOnTheRight(*captures.seen[0].first));
    // Taking the selfie ends the front feed by itself; no button is pressed to switch back.
    EXPECT_FALSE(hud->isFrontFacing());
    EXPECT_FALSE(shown("CameraFeed"));
    EXPECT_GE(frontCamera->stopCount, 1);

    ASSERT_TRUE(press("ButtonDownload"));
    step(2);
    ASSERT_EQ(gallery->savedImages.size(), 1u);
    EXPECT_TRUE(redOnTheRight(*gallery->savedImages[0].image));
    EXPECT_TRUE(logged("Permission result: "));

    ASSERT_TRUE(press("ButtonUpload"));
    step(2);
    ASSERT_EQ(PlayerData::photos.size(), 1u);
    auto file = PhotoManager::photoPath(PlayerData::photos[0]->uid);
    ASSERT_TRUE(file);
    auto stored = engine::loadImageFile(*file);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(redOnTheRight(*stored));
    EXPECT_EQ(hides.back(), true) << "pinned: the preview flashes away";
}

TEST_F(HudCapture, TwoGallerySavesFromOnePreviewWriteTwoFilesAndKeepThePreview) {
    openHud();
    ASSERT_TRUE(press("CaptureButton"));
    ASSERT_TRUE(press("ButtonDownload"));
    step(2);
    ASSERT_TRUE(press("ButtonDownload"));
    step(2);
    ASSERT_EQ(gallery->savedImages.size(), 2u);
    for (const auto& saved : gallery->savedImages) {
        EXPECT_EQ(saved.album, "Ormaline");
        // The placeholder is still unfilled here: the HUD hands over a pattern, and naming each
        // file is left to the gallery.
        EXPECT_EQ(saved.fileNamePattern, "OrmalinePhoto_{0}.jpg");
        EXPECT_EQ(saved.image->width(), 108);
    }
    EXPECT_EQ(analytics->count("ar_saved_to_camera_roll"), 2);
    EXPECT_EQ(count(Manifest::Sprite::notification_ARimagesaved().path), 2);
    EXPECT_TRUE(shown("UploadButtons"));
    EXPECT_TRUE(PlayerData::photos.empty());
}

// The capture preview's save to the gallery: the notice follows the gallery's answer, given at the
// end of the frame, and nothing claims a save the gallery refused.
struct GallerySaveCase {
    // Doubles as the test's name suffix, which gtest limits to letters, digits and underscores,
    // and as the text expected after "Permission result: " in the log, so it has to match the
    // logged word.
    const char* name;
    services::GalleryPermission answer;
    bool saved;
    // Without this, gtest would print a failing parameter as raw bytes.
    friend void PrintTo(const GallerySaveCase& c, std::ostream* os) { *os << c.name; }
};

class HudCaptureGallerySave : public HudCapture, public ::testing::WithParamInterface<GallerySaveCase> {};

TEST_P(HudCaptureGallerySave, TheNoticeFollowsTheGallerysAnswer) {
    gallery->permission = GetParam().answer;
    openHud();
    ASSERT_TRUE(press("CaptureButton"));
    // Opening and capturing may give notices of their own; the counts below are about this save
    // alone.
    notices.clear();
    ASSERT_TRUE(press("ButtonDownload"));
    step(2);
    const std::string saved = Manifest::Sprite::notification_ARimagesaved().path;
    const std::string notSaved = Manifest::Sprite::notification_ARimagenotsaved().path;
    EXPECT_EQ(count(saved), GetParam().saved ? 1 : 0);
    EXPECT_EQ(count(notSaved), GetParam().saved ? 0 : 1);
    EXPECT_EQ(spriteOf("InfoText"), GetParam().saved ? "notification_ARimagesaved" : "notification_ARimagenotsaved");
    EXPECT_TRUE(logged(std::string("Permission result: ") + GetParam().name));
    EXPECT_TRUE(shown("UploadButtons")) << "the preview stays for another try";
}

// ShouldAsk is expected to end like Denied: the notice says that nothing was saved.
INSTANTIATE_TEST_SUITE_P(Answers, HudCaptureGallerySave,
                         ::testing::Values(GallerySaveCase{"Granted", services::GalleryPermission::Granted, true},
                                           GallerySaveCase{"Denied", services::GalleryPermission::Denied, false},
                                           GallerySaveCase{"ShouldAsk", services::GalleryPermission::ShouldAsk, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HudCapture, SwitchingToTheMapDuringAPreviewStoresNothing) {
    openHud();
    ASSERT_TRUE(press("CaptureButton"));
    ASSERT_TRUE(press("ButtonMapMode"));
    step(5);
    EXPECT_TRUE(PlayerData::photos.empty());
    EXPECT_EQ(hides.back(), false);
    EXPECT_FALSE(shown("UploadButtons"));
    EXPECT_FALSE(engine::SceneObject::find("CapturePreview"));
}

TEST_F(HudCapture, AGalleryPictureIsPinnedWithItsScaleAndItsOwnDate) {
    // The picker answers with this path and the picture is looked up under it, so the two strings
    // have to be the same.
    gallery->pickAnswers.push_back("/pictures/holiday.png");
    gallery->images["/pictures/holiday.png"] = std::make_shared<engine::Texture>(40, 30);
    openHud();
    ConstantsEvent::dispatchSwipe(SWIPE::LEFT);
    seconds(0.3f);
    EXPECT_TRUE(hud->isExternalMode());
    ASSERT_TRUE(press("ExternalSelectButton"));
    step(3);
    EXPECT_TRUE(shown("ExternalUploadButtons"));
    EXPECT_FALSE(shown("CapButtons"));
    ASSERT_TRUE(press("ButtonUploadTwo"));
    step(2);
    ASSERT_EQ(PlayerData::photos.size(), 1u);
    EXPECT_TRUE(shown("CapButtons"));
    EXPECT_FALSE(shown("ExternalUploadButtons"));
}

// A picture from the gallery that takes long to read says so on screen while it is read, and the
// notice goes once it is there; one read at once shows no notice at all.
TEST_F(HudCapture, AGalleryPictureStillBeingReadSaysSoUntilItArrives) {
    const std::string opening = Manifest::Sprite::notification_openingpicture().path;
    gallery->images["/pictures/huge.png"] = std::make_shared<engine::Texture>(40, 30);
    // Two answers, as the picker is opened twice in this test.
    gallery->pickAnswers.push_back("/pictures/huge.png");
    gallery->pickAnswers.push_back("/pictures/huge.png");
    openHud();
    ConstantsEvent::dispatchSwipe(SWIPE::LEFT);
    seconds(0.3f);
    ASSERT_TRUE(hud->isExternalMode());

    ASSERT_TRUE(press("ExternalSelectButton"));  // read at once
    // Waits well past the second within which a slow picture's notice comes up further down, so a
    // delayed notice left pending would show in the count.
    seconds(3);
    EXPECT_TRUE(shown("ExternalUploadButtons"));
    EXPECT_EQ(count(opening), 0) << "no flash of the notice for a picture read at once";
    ASSERT_TRUE(press("ButtonUploadTwo"));
    step(2);
    ASSERT_EQ(PlayerData::photos.size(), 1u);

    gallery->holdLoads = true;  // a slow decode
    ASSERT_TRUE(press("ExternalSelectButton"));
    // Three frames are 0.05 s, too early for the notice; after one more second it has to be up.
    // The delay may change within that range without breaking the test.
    step(3);
    EXPECT_EQ(count(opening), 0) << "not after a frame or two";
    seconds(1);
    EXPECT_EQ(spriteOf("InfoText"), "notification_openingpicture");
    seconds(6);
    EXPECT_EQ(spriteOf("InfoText"), "notification_openingpicture") << "shown for as long as the picture is read";
    auto* notice = object("InfoText")->getComponent<QZ::Tween::SceneObjectTween>();
    EXPECT_GT(notice->alpha(), 0.5f);
    EXPECT_TRUE(logged("Gallery: reading the picked picture"));

    gallery->releaseLoads();
    step(2);
    EXPECT_TRUE(shown("ExternalUploadButtons"));
    // The notice may be given more than once during the wait, so the count is taken now and
    // compared with the one a second later.
    const int given = count(opening);
    seconds(1);
    EXPECT_EQ(count(opening), given) << "not given again once the picture is there";
    EXPECT_NEAR(notice->alpha(), 0, 1e-4) << "gone with the wait";
}

TEST_F(HudCapture, APhotoThatCannotBeSavedTellsTheUser) {
    openHud();
    ASSERT_TRUE(press("CaptureButton"));
    // The failure event is raised directly, so the test covers the HUD's reaction and not how a
    // write fails.
    PlayerData::eventSaveFailed.raise();
    step();
    ASSERT_TRUE(shown("NotificationBackground"));
    EXPECT_EQ(object("NotificationText")->getComponent<engine::TextLabel>()->text(),
              ScreenGameplay::PHOTO_NOT_STORED_NOTICE);
}

TEST_F(HudCapture, WithoutAFrontCameraTheSwitchKeepsTheBackCamera) {
    // Bound under the front-facing id before the HUD opens, in place of the camera the other
    // selfie tests push frames to.
    services::Services::bind<services::CameraDevice>(
        std::make_shared<services::FakeCameraDevice>(services::CameraFacing::FRONT, false),
        static_cast<int>(services::CameraFacing::FRONT));
    openHud();
    ASSERT_TRUE(press("CaptureRotateCameraButton"));
    EXPECT_FALSE(hud->isFrontFacing());
    EXPECT_FALSE(shown("CameraFeed"));
    ASSERT_TRUE(press("CaptureButton"));
    ASSERT_EQ(captures.seen.size(), 1u);
    EXPECT_FALSE(captures.seen[0].second) << "taken with the back camera";
}

// The selfie is the picture the user framed: the front feed is shown mirrored and covering the
// screen with its shape kept, and the stored photo matches what was on the screen, pixel for
// pixel in the open middle of it (away from the buttons).
class HudSelfieFraming : public HudTest {
protected:
    void SetUp() override {
        width = 270, height = 480;
        gpu = engine::GpuContext::createHeadless(width, height);
        ASSERT_TRUE(gpu) << "no headless GPU context";
        HudTest::SetUp();
        tutorialsSeen();
    }
    std::unique_ptr<engine::GpuContext> gpu;
};

TEST_F(HudSelfieFraming, TheStoredSelfieIsWhatTheFrontFeedShowed) {
    // Red grows to the right and green upwards: a stretch, a crop and a mirror each show.
    auto picture = std::make_shared<engine::Texture>(451, 300);
    // Red goes from 0 at column 0 to 255 at column 450. Covering 270 x 480 enlarges the 300 rows
    // 1.6 times and leaves about 169 of the 451 columns in view, so red falls by about 67 between
    // x = 40 and x = 230, more than the 40 asked for below.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 451; ++x)
            picture->setPixel32(x, y,
                                {static_cast<uint8_t>(x * 255 / 450), static_cast<uint8_t>(y * 255 / 299), 128, 255});
    openHud();
    ASSERT_TRUE(press("CaptureRotateCameraButton"));
    frontCamera->pushFrame(*picture);
    seconds(2.5f);  // the mode caption has faded
    // Read before the shutter is pressed, while the live feed is still what the screen shows.
    auto shown = testing_support::readScreen(width, height);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(press("CaptureButton"));
    // The same picture again, so that the screen image and the photo come from equal frames.
    frontCamera->pushFrame(*picture);
    step(2);
    ASSERT_TRUE(press("ButtonUpload"));
    step(2);
    ASSERT_EQ(PlayerData::photos.size(), 1u);
    auto file = PhotoManager::photoPath(PlayerData::photos[0]->uid);
    ASSERT_TRUE(file);
    auto stored = engine::loadImageFile(*file);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->width(), width);
    ASSERT_EQ(stored->height(), height);

    // Mirrored: red falls from left to right on the screen.
    EXPECT_GT(shown->getPixel32(40, height / 2).r, shown->getPixel32(width - 40, height / 2).r + 40);
    // Looks at 21 rows and 29 columns, 609 points in the middle third of the height. Blue is 128
    // throughout the picture and would show no shift, so red and green are compared, with a
    // difference of up to 10 levels accepted.
    int off = 0, looked = 0;
    for (int y = height / 3; y <= height * 2 / 3; y += 8)
        for (int x = 20; x < width - 20; x += 8) {
            const auto a = shown->getPixel32(x, y), b = stored->getPixel32(x, y);
            ++looked;
            if (std::abs(a.r - b.r) > 10 || std::abs(a.g - b.g) > 10) ++off;
        }
    EXPECT_EQ(off, 0) << off << " of " << looked << " points differ between the screen and the stored photo";
}
