/*
 * Brings up the camera HUD for a test and lets the test drive time, touches and rotation by hand.
 * SetUp binds the fakes and starts recording four events from the static bus. Nothing runs until
 * openHud builds the canvas, the world and the screen, in that order. After that, time passes only
 * through step, on which seconds, touch and rotateTo are built. Fakes that matter to a test are
 * shared between the service registry and a member here, so a test can script them before openHud
 * and read them afterwards.
 */
#pragma once
// The camera HUD over a running world, as the controller has them after the intro: the start
// scene's canvas and UI camera, the AR scene loaded and tracking, "Screens/ScreenGameplay" open
// and the world's game started. Every device service is a fake the test scripts and inspects.
// Frames run as the controller runs them: the engine's frame, the screen manager, the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "app/ConstantsApp.h"
#include "app/ConstantsEvent.h"
#include "app/Deployment.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/storage/DataFolders.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "hud/ScreenGameplay.h"
#include "photos/PlayerData.h"
#include "qz/assets/Manifest.h"
#include "screens/ScreenManager.h"
#include "screens_support/AppFixture.h"
#include "services/Services.h"
#include "services/camera/fake/FakeArSession.h"
#include "services/camera/fake/FakeCameraDevice.h"
#include "services/device/fake/FakeAnalytics.h"
#include "services/device/fake/FakeDiskSpace.h"
#include "services/device/fake/FakePermissions.h"
#include "services/device/fake/FakeTorch.h"
#include "services/gallery/fake/FakeGallery.h"
#include "services/http/fake/FakeHttpClient.h"
#include "services/location/fake/FakeLocationService.h"
#include "services/map/fake/FakeStreetMapService.h"
#include "services/media/fake/FakeMicrophone.h"
#include "services/media/fake/FakeMp4Recorder.h"
#include "support/TempDir.h"
#include "world/World.h"

class HudTest : public ::testing::Test {
protected:
    // One frame at 60 per second; frame counts in the tests convert to time with it, so 6 frames
    // are 0.1 s.
    static constexpr float DT = 1.0f / 60.0f;

    // A derived fixture that wants another screen size must set width and height before calling
    // this, because the size and orientation are taken from them here. Changes to the fakes belong
    // after it.
    void SetUp() override {
        engine::DataFolders::persistent(data.path());
        engine::Screen::size(width, height);
        engine::Input::deviceOrientation(width > height ? engine::DeviceOrientation::LandscapeLeft
                                                        : engine::DeviceOrientation::Portrait);
        log = engine::CaptureLogSink::attach();
        // Set here for every test, so a test of a missing fix has to overwrite it after SetUp and
        // before openHud.
        location->statusAfterStart = services::LocationStatus::Running;
        services::Services::bind<services::ArSession>(ar);
        services::Services::bind<services::CameraDevice>(frontCamera, static_cast<int>(services::CameraFacing::FRONT));
        services::Services::bind<services::Gallery>(gallery);
        Deployment::album("Ormaline");  // the album of a run given no --album
        services::Services::bind<services::LocationService>(location);
        // The HTTP and street map fakes are made in place with no member keeping them, so a test
        // cannot script or inspect these two through the fixture.
        services::Services::bind<services::HttpClient>(std::make_shared<services::FakeHttpClient>());
        services::Services::bind<services::StreetMapService>(std::make_shared<services::FakeStreetMapService>());
        services::Services::bind<services::Permissions>(permissions);
        services::Services::bind<services::Analytics>(analytics);
        services::Services::bind<services::Torch>(torch);
        services::Services::bind<services::DiskSpace>(disk);
        services::Services::bind<services::Microphone>(microphone);
        services::Services::bind<services::RecorderFactory>(recorders);
        QZ::Cloud::set(CLOUD::BOOL_REMOTE_SETTINGS_LOADED, true);
        // From here on the four handlers only append to vectors, so a test can check both how
        // often something was raised and in what order. What openHud raises is recorded too.
        ConstantsEvent::eventHUDMessage.subscribe(this, &HudTest::onNotice);
        ConstantsEvent::eventChangeMode.subscribe(this, &HudTest::onMode);
        ConstantsEvent::eventHideCapture.subscribe(this, &HudTest::onHideCapture);
        ConstantsEvent::eventARVisible.subscribe(this, &HudTest::onARVisible);
    }
    // The events are static and outlive the fixture object, of which each test gets a new one, so
    // every subscription made in SetUp has its unsubscribe here. A new one needs a partner as
    // well, or the bus would keep calling a destroyed object.
    void TearDown() override {
        ConstantsEvent::eventHUDMessage.unsubscribe(this, &HudTest::onNotice);
        ConstantsEvent::eventChangeMode.unsubscribe(this, &HudTest::onMode);
        ConstantsEvent::eventHideCapture.unsubscribe(this, &HudTest::onHideCapture);
        ConstantsEvent::eventARVisible.unsubscribe(this, &HudTest::onARVisible);
        // Screens close while the world still exists, and the world is disposed before it is
        // destroyed. The log sink goes last, so messages from the shutdown itself are still
        // captured.
        ScreenManager::closeAllScreens();
        // A test that never called openHud has no world.
        if (world) world->dispose();
        world.reset();
        engine::Log::removeSink(log);
    }

    // Keeps just the sprite's path, which is why count is given a path such as
    // Manifest::Sprite::notification_hidingall().path.
    void onNotice(const Manifest::Data::SpriteIndex& s) { notices.push_back(s.path); }
    void onMode(HUD_STATE s) { modes.push_back(s); }
    void onHideCapture(bool animate) { hides.push_back(animate); }
    void onARVisible(bool shown) { arVisible.push_back(shown); }

    // The start scene's lasting part: the UI camera and the main canvas the screens go under.
    void buildStartScene() {
        engine::SceneObject* main = engine::SceneObject::create("Main");
        // The root has to be marked as lasting, since the canvas under it must still be there when
        // another scene is loaded.
        engine::SceneObject::keepAcrossLoads(main);
        auto scene = engine::Templates::load("Scenes/init");
        ASSERT_TRUE(scene);
        // Only the children of the scene's first object are built, each under the new root. If
        // several carried a Canvas, the last would be used.
        for (const auto& child : (*scene)["objects"][0]["children"]) {
            engine::SceneObject* built = engine::Templates::build(child, main);
            if (auto* c = built->getComponent<engine::Canvas>()) canvas = c;
        }
        ASSERT_NE(canvas, nullptr);
        ScreenManager::init(canvas);
    }

    // The HUD open over a tracking world whose game has started, past its opening.
    void openHud() {
        // The canvas has to be registered with ScreenManager before a screen can be opened on it,
        // so this precedes openScreen.
        buildStartScene();
        world = std::make_unique<World>();
        // Tracking is set before any frame runs, so the first five frames, about 83 ms, already
        // see a tracking session.
        ar->setState(services::ArSessionState::Tracking);
        step(5);
        ScreenManager::openScreen(Manifest::Screen::ScreenGameplay);
        // A borrowed pointer: ScreenManager owns the screen, and nothing here clears hud when the
        // screens close.
        hud = dynamic_cast<ScreenGameplay*>(ScreenManager::currentScreen());
        ASSERT_NE(hud, nullptr);
        world->startGame();
        // 70 frames are about 1.17 s, enough for the opening to end. The two checks below turn a
        // longer opening into a clear failure here instead of odd results later in a test.
        step(70);
        ASSERT_EQ(world->state(), WORLD_STATE::GAMEPLAY);
        ASSERT_EQ(hud->state(), SCREEN_STATE::IDLE);
    }

    // The input callback runs once, in the first frame, whatever the number of frames. It comes
    // after beginFrame and before the tick, so the touch belongs to the frame that is about to be
    // processed.
    void step(int frames = 1, float dt = DT, const std::function<void()>& input = {}) {
        for (int i = 0; i < frames; ++i) {
            engine::Input::beginFrame(dt);
            if (i == 0 && input) input();
            engine::FrameLoop::tick(dt);
            ScreenManager::update(dt);
            // The world's time step is capped at 0.1 s while the engine and the screens get the
            // full one: step(1, 0.5f) moves them by 0.5 s and the world by 0.1 s.
            if (world) world->update(std::min(dt, 0.1f));
        }
    }
    // Adding 0.5 rounds to the nearest frame, so a quotient just under a whole number does not
    // lose one: 0.1 s gives 6 frames and 2.5 s gives 150.
    void seconds(float s) { step(static_cast<int>(s / DT + 0.5f)); }
    // A finger put down (one frame) and lifted (the next), away from every control.
    void touch(glm::vec2 at = {540, 1200}) {
        // Down and up need separate frames to be seen as two changes, so a touch always costs two
        // frames of any running fade.
        step(1, DT, [&] { engine::Input::fingerDown(0, at); });
        step(1, DT, [&] { engine::Input::fingerUp(0, at); });
    }
    // The button of an active object, pressed as a finished tap would.
    bool press(const std::string& name) { return app_testing::press(name); }
    // Turns the device: the screen takes the new size and the bus announces it, as the controller does.
    void rotateTo(int w, int h) {
        // Size and orientation are both in place before the event goes out, so a listener that
        // reads them gets the new values. A square screen counts as Portrait, as w > h is false.
        // The members width and height keep their starting values.
        engine::Screen::size(w, h);
        engine::Input::deviceOrientation(w > h ? engine::DeviceOrientation::LandscapeLeft
                                               : engine::DeviceOrientation::Portrait);
        ConstantsEvent::dispatchResolutionChange({float(w), float(h)});
        step();
    }
    // The tutorials done with, so overlays stay out of the way of what a test looks at.
    static void tutorialsSeen() {
        // A true flag means the overlay is still to be shown. Call this before openHud if the
        // first overlay must not appear.
        PlayerData::flagCaptureTutorial = PlayerData::flagAddPhotoTutorial = PlayerData::flagCameraTutorial = false;
        PlayerData::flagMapTutorial = PlayerData::flagSelectTutorial = false;
    }

    static engine::SceneObject* object(const std::string& name) { return engine::SceneObject::find(name); }
    // Tells whether the object is active, not whether it can be seen: a notice faded to alpha 0
    // still counts as shown.
    static bool shown(const std::string& name) { return object(name) != nullptr; }
    static glm::vec2 anchored(const std::string& name) {
        engine::SceneObject* o = object(name);
        // A missing object gives a position no layout uses, so the comparison fails with a
        // readable value.
        return o ? o->getComponent<engine::UiRect>()->anchoredPosition() : glm::vec2(-99999);
    }
    static std::string spriteOf(const std::string& name) {
        engine::SceneObject* o = object(name);
        auto* image = o ? o->getComponent<engine::Image>() : nullptr;
        std::string sprite = image && image->sprite() ? image->sprite()->name : std::string();
        // Drops the four characters of the extension, so "button_view_AR_off.png" is compared as
        // "button_view_AR_off". A missing object, image or sprite gives an empty string.
        if (sprite.ends_with(".png")) sprite.resize(sprite.size() - 4);
        return sprite;
    }
    std::string timerText() const {
        engine::SceneObject* timer = engine::SceneObject::find("VideoRecordTimer");
        engine::SceneObject* text = timer ? timer->findPath("TimerText") : nullptr;
        // The placeholder keeps a hidden timer apart from one whose label is empty.
        return text ? text->getComponent<engine::TextLabel>()->text() : std::string("(no timer)");
    }
    // Counts exact matches since SetUp, or since the test last cleared notices.
    int count(const std::string& notice) const {
        return static_cast<int>(std::count(notices.begin(), notices.end(), notice));
    }
    int modeCount(HUD_STATE s) const { return static_cast<int>(std::count(modes.begin(), modes.end(), s)); }
    bool logged(const std::string& text) const { return log->contains(text); }

    int width = 1080, height = 1920;
    // A member, so the folder exists before SetUp points the persistent storage at it and is
    // released only after TearDown.
    testing_support::TempDir data;
    std::shared_ptr<engine::CaptureLogSink> log;
    std::shared_ptr<services::FakeArSession> ar = std::make_shared<services::FakeArSession>();
    std::shared_ptr<services::FakeCameraDevice> frontCamera =
        std::make_shared<services::FakeCameraDevice>(services::CameraFacing::FRONT);
    std::shared_ptr<services::FakeGallery> gallery = std::make_shared<services::FakeGallery>();
    std::shared_ptr<services::FakeLocationService> location = std::make_shared<services::FakeLocationService>();
    std::shared_ptr<services::FakePermissions> permissions = std::make_shared<services::FakePermissions>();
    std::shared_ptr<services::FakeAnalytics> analytics = std::make_shared<services::FakeAnalytics>();
    std::shared_ptr<services::FakeTorch> torch = std::make_shared<services::FakeTorch>();
    std::shared_ptr<services::FakeDiskSpace> disk = std::make_shared<services::FakeDiskSpace>();
    std::shared_ptr<services::FakeMicrophone> microphone = std::make_shared<services::FakeMicrophone>();
    std::shared_ptr<services::FakeRecorderFactory> recorders = std::make_shared<services::FakeRecorderFactory>();
    engine::Canvas* canvas = nullptr;
    std::unique_ptr<World> world;
    ScreenGameplay* hud = nullptr;
    std::vector<std::string> notices;
    std::vector<HUD_STATE> modes;
    std::vector<bool> hides;
    std::vector<bool> arVisible;
};
