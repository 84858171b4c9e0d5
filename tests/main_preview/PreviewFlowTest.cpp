// The photo preview in the running app: a photo hanging in the AR view is tapped (once to select
// it, once more to open it), the preview opens full screen over the paused world, browses to the
// next photo, re-dates a gallery import, stars and deletes a photo, and closes back to the world.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UiRect.h"
#include "photos/PhotoManager.h"
#include "photos/PlayerData.h"
#include "preview/ScreenImagePreview.h"
#include "screens/ScreenManager.h"
#include "screens_support/AppFixture.h"
#include "services/gallery/fake/FakeGallery.h"
#include "services/http/fake/FakeHttpClient.h"
#include "services/location/fake/FakeLocationService.h"
#include "services/map/fake/FakeStreetMapService.h"
#include "support/Golden.h"

using namespace app_testing;
using testing_support::runFrame;
using testing_support::runFrames;

namespace {

// The times are five minutes apart, which sets the starting order: first, import, last. kLast is
// last only until the test moves the import to a later month.
const std::string kFirst = "2020-06-15T10:00:001";
const std::string kImport = "2020-06-15T10:05:002";
const std::string kLast = "2020-06-15T10:10:003";

// Starts each test from a library already on disk. SetUp writes it through the app's own save
// code, and openByTapping then starts the app and takes it to the open preview. The touch helpers
// drive the frame loop themselves, so a gesture spans several real frames.
class PreviewInTheApp : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Set before the app starts, so text that follows the locale does not vary with the
        // machine's settings.
        setenv("LC_ALL", "en_US.UTF-8", 1);
        services::Services::bind<services::Gallery>(gallery);
        services::Services::bind<services::LocationService>(std::make_shared<services::FakeLocationService>());
        services::Services::bind<services::HttpClient>(std::make_shared<services::FakeHttpClient>());
        services::Services::bind<services::StreetMapService>(std::make_shared<services::FakeStreetMapService>());
        // What an earlier run left: three photos in front of where the camera starts, the
        // agreement accepted and every tutorial seen.
        const glm::quat facing = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
        // Only this photo is at x = 0, straight ahead, so a tap on the middle of the screen meets
        // it and not its neighbours three units to either side.
        save(kFirst, "", "chelsea.png", {0, 0, 2}, facing);
        save(kImport, "2020-06-15T10:05:00", "astronaut.png", {-3, 0, 2}, facing);
        save(kLast, "", "coffee.png", {3, 0, 2}, facing);
        PlayerData::flagAcceptedEULA = true;
        // The tutorial flags run the other way from flagAcceptedEULA: false means that the
        // tutorial is no longer due. One left true could put a tutorial in the way of the taps.
        for (bool* flag :
             {&PlayerData::flagCaptureTutorial, &PlayerData::flagAddPhotoTutorial, &PlayerData::flagCameraTutorial,
              &PlayerData::flagMapTutorial, &PlayerData::flagPreviewTutorial, &PlayerData::flagChangeDateTutorial,
              &PlayerData::flagSelectTutorial})
            *flag = false;
        // A failed save ends SetUp with a fatal failure, and the test body is then skipped.
        // Clearing the list afterwards leaves the disk copy as the source, so the photos a test
        // sees were really loaded.
        ASSERT_TRUE(PlayerData::Save());
        PlayerData::photos.clear();
    }
    // Writes the image file and adds the record to the list in memory; the record reaches the disk
    // only with the PlayerData::Save() at the end of SetUp. An empty customDate stands for a photo
    // without a date of its own, as with the two that are not imports.
    void save(const std::string& uid, const std::string& customDate, const char* picture, glm::vec3 at,
              glm::quat turn) {
        auto texture = engine::loadImageFile(std::string(ORMALINE_TEST_DATA) + "/" + picture);
        ASSERT_TRUE(PhotoManager::SavePhoto(uid, texture));
        PlayerData::photos.push_back(
            std::make_shared<PhotoData>(uid, 43.1f, -77.6f, at, turn, 1, "Rochester", customDate, 1.0f));
    }
    // Press and release fall in separate frames, each opened by beginFrame before its input is
    // queued, so the app sees the finger down for a frame before it lifts.
    static void tap(glm::vec2 at) {
        engine::Input::beginFrame(1.0f / 60);
        engine::Input::fingerDown(0, at);
        engine::FrameLoop::tick(1.0f / 60);
        engine::Input::beginFrame(1.0f / 60);
        engine::Input::fingerUp(0, at);
        engine::FrameLoop::tick(1.0f / 60);
    }
    // Moves the finger in ten equal steps, one a frame: from x = 900 to x = 300 that is 60 a
    // frame. One more frame runs without a move before the finger lifts, so the release does not
    // follow directly on the motion.
    static void drag(glm::vec2 from, glm::vec2 to) {
        engine::Input::beginFrame(1.0f / 60);
        engine::Input::fingerDown(0, from);
        engine::FrameLoop::tick(1.0f / 60);
        for (int i = 1; i <= 10; ++i) {
            engine::Input::beginFrame(1.0f / 60);
            engine::Input::fingerMove(0, from + (to - from) * (static_cast<float>(i) / 10));
            engine::FrameLoop::tick(1.0f / 60);
        }
        runFrame();
        engine::Input::beginFrame(1.0f / 60);
        engine::Input::fingerUp(0, to);
        engine::FrameLoop::tick(1.0f / 60);
    }
    // Null while another screen is the current one, so tests use the result only once the preview
    // is known to be open.
    static ScreenImagePreview* preview() { return dynamic_cast<ScreenImagePreview*>(ScreenManager::currentScreen()); }
    static bool previewOpen() { return ScreenManager::isScreenOpen(Manifest::Screen::ScreenImagePreview); }
    // The midpoint of two opposite corners: (100, 200) and (300, 260) give (200, 230). The named
    // object must exist and have a UiRect, as neither lookup is checked.
    static glm::vec2 centreOf(const char* name) {
        auto* rect = engine::SceneObject::find(name)->getComponent<engine::UiRect>();
        glm::vec2 corners[4];
        rect->worldCorners(corners);
        return (corners[0] + corners[2]) * 0.5f;
    }

    // The app started on the saved state and the photo straight ahead tapped twice (the first
    // tap selects it, the second opens it); true once the preview is up and still.
    bool openByTapping(FlowRecorder& flow, glm::vec2 centre = {540, 960}) {
        startApp();
        fakes.arSession->setState(services::ArSessionState::Tracking);
        // The agreement was saved as accepted, so the intro closes without a press once the
        // session tracks.
        if (!runUntil([&] { return flow.count(FLOW_EVENT::INTRO_CLOSE) == 1; })) return false;
        runFrames(120);  // the world's intro into gameplay
        tap(centre);
        runFrames(5);
        // The first tap may only select. A preview that is already open here fails the helper,
        // which keeps the two-tap rule under test.
        if (previewOpen()) return false;
        tap(centre);
        return runUntil([] { return previewOpen() && preview() && !preview()->isAnimating(); }, 60);
    }

    std::shared_ptr<services::FakeGallery> gallery = std::make_shared<services::FakeGallery>();
};

}  // namespace

// One continuous session in which every stage starts from the state the last one left. The index
// follows the import: 0 is the first photo, 1 the import, 2 the import again once its new date has
// moved it past kLast.
TEST_F(PreviewInTheApp, ATappedPhotoOpensFullScreenBrowsesRedatesStarsDeletesAndCloses) {
    FlowRecorder flow;
    ASSERT_TRUE(openByTapping(flow));
    ASSERT_EQ(PlayerData::photos.size(), 3u);
    EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE), kFirst);
    EXPECT_EQ(engine::Time::timeScale(), 0) << "the world is paused behind the preview";
    EXPECT_EQ(preview()->photoIndex(), 0);
    auto* shown = engine::SceneObject::find("PreviewImage")->getComponent<engine::RawImage>();
    EXPECT_EQ(shown->texture(), PhotoManager::LoadPhoto(kFirst));

    // Browse on to the import and move it a month on: it becomes the last photo.
    drag({900, 1200}, {300, 1200});
    ASSERT_TRUE(runUntil([] { return !preview()->isSliding(); }, 60));
    EXPECT_EQ(preview()->photoIndex(), 1);
    EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE), kImport);
    ASSERT_TRUE(preview()->canChangeDate());
    const glm::vec2 month = centreOf("MonthText2");
    // A drag of 80 on the month moves it by one, from June to July; the day and time stay as they
    // were.
    drag(month, month + glm::vec2(0, -80));
    ASSERT_TRUE(runUntil([] { return !preview()->isSliding(); }, 60));
    // Only customDate changes. The uid still carries the old time, so the photo is still found
    // under kImport.
    EXPECT_EQ(PlayerData::GetPhotoData(kImport)->customDate.str(), "2020-07-15T10:05:00");
    EXPECT_EQ(preview()->photoIndex(), 2);
    EXPECT_EQ(PlayerData::photos[2]->uid.str(), kImport);

    // Star it, then delete it: the photo before it shows.
    ASSERT_TRUE(press("ButtonStar"));
    EXPECT_TRUE(PlayerData::GetPhotoData(kImport)->starred);
    ASSERT_TRUE(press("ButtonDelete"));
    EXPECT_EQ(PlayerData::GetPhotoData(kImport), nullptr);
    // The import was at the end of the list, so there is no next photo to slide to and the preview
    // falls back to the one before.
    ASSERT_TRUE(runUntil([] { return !preview()->isSliding(); }, 60));
    EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE), kLast);
    EXPECT_EQ(PlayerData::photos.size(), 2u);

    // Closed: back to the running world, the deleted photo gone from the saved state.
    ASSERT_TRUE(press("ButtonClose"));
    ASSERT_TRUE(runUntil([] { return !previewOpen(); }, 60));
    EXPECT_EQ(flow.count(FLOW_EVENT::IMAGE_PREVIEW_CLOSE), 1u);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    // Reads the list again from storage, so the checks below cover what was saved and not what was
    // left in memory.
    PlayerData::Load();
    ASSERT_EQ(PlayerData::photos.size(), 2u);
    EXPECT_EQ(PlayerData::photos[0]->uid.str(), kFirst);
    EXPECT_EQ(PlayerData::photos[1]->uid.str(), kLast);
}

TEST_F(PreviewInTheApp, TheMapButtonClosesThePreviewOntoTheMapAtThePhoto) {
    FlowRecorder flow;
    std::vector<HUD_STATE> modes;
    // Only the address matters: it is the key under which the subscription is made and later
    // removed.
    auto listener = std::make_shared<int>();
    ConstantsEvent::eventChangeMode.subscribe(listener.get(), [&](HUD_STATE s) { modes.push_back(s); });
    ASSERT_TRUE(openByTapping(flow));
    // Starting the app may change modes too. Clearing the list here means that a MAP found below
    // came after the button press.
    modes.clear();
    ASSERT_TRUE(press("ButtonMap"));
    ASSERT_TRUE(runUntil([] { return !previewOpen(); }, 60));
    EXPECT_EQ(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE), kFirst) << "the map centres on it";
    EXPECT_NE(std::find(modes.begin(), modes.end(), HUD_STATE::MAP), modes.end());
    EXPECT_EQ(engine::Time::timeScale(), 1);
    ConstantsEvent::eventChangeMode.unsubscribe(listener.get());
}

namespace {

// PrintTo makes gtest show the shot's name in its messages instead of the raw bytes of the struct.
struct Shot {
    const char* name;
    int width, height;
    friend void PrintTo(const Shot& s, std::ostream* os) { *os << s.name; }
};

class PreviewInTheAppGolden : public PreviewInTheApp, public ::testing::WithParamInterface<Shot> {};

}  // namespace

// Over the running app: the AR view with its feed and the camera HUD behind the preview.
TEST_P(PreviewInTheAppGolden, MatchesItsReferenceImage) {
    const Shot& shot = GetParam();
    auto gpu = engine::GpuContext::createHeadless(shot.width, shot.height);
    ASSERT_TRUE(gpu) << "no headless GPU context";
    // The seed, screen size, orientation and camera picture are all fixed before openByTapping
    // starts the app; a value that changed between runs could make the frame differ from its
    // reference.
    engine::Settings::set("random-seed", "20261224");
    engine::Screen::size(shot.width, shot.height);
    engine::Input::deviceOrientation(shot.width > shot.height ? engine::DeviceOrientation::LandscapeLeft
                                                              : engine::DeviceOrientation::Portrait);
    fakes.arSession->setCameraImage(engine::loadImageFile(std::string(ORMALINE_TEST_DATA) + "/motorcycle_left.png"));
    FlowRecorder flow;
    // The helper's default centre does not fit these smaller screens: 540 by 960 needs (270, 480),
    // and 960 by 540 needs (480, 270).
    ASSERT_TRUE(openByTapping(flow, {shot.width / 2.0f, shot.height / 2.0f}));
    runFrames(30);
    engine::Texture frame(shot.width, shot.height);
    ASSERT_TRUE(engine::Graphics::readPixels(frame, 0, 0, shot.width, shot.height));
    EXPECT_TRUE(testing_support::matchesGolden(frame, "tests/main_preview/golden", shot.name));
}

INSTANTIATE_TEST_SUITE_P(App, PreviewInTheAppGolden,
                         ::testing::Values(Shot{"in_app_portrait", 540, 960}, Shot{"in_app_landscape", 960, 540}),
                         [](const auto& info) { return std::string(info.param.name); });
