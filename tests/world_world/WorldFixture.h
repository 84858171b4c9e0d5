#pragma once
// A world in its AR scene, driven frame by frame as the controller drives it, with every device
// service a fake: the AR session tracks when the test says, the camera stands where the test
// puts it, photos are records the test adds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "app/ConstantsApp.h"
#include "app/ConstantsEvent.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/storage/DataFolders.h"
#include "photos/PlayerData.h"
#include "services/Services.h"
#include "services/camera/fake/FakeArSession.h"
#include "services/gallery/fake/FakeGallery.h"
#include "services/http/fake/FakeHttpClient.h"
#include "services/location/fake/FakeLocationService.h"
#include "services/map/fake/FakeStreetMapService.h"
#include "support/Frames.h"
#include "support/TempDir.h"
#include "world/MapElement.h"
#include "world/PhotoElement.h"
#include "world/UserPosition.h"
#include "world/World.h"

// Uids of the records the tests add, in the order they were taken.
inline const std::string A = "2026-12-24T10:15:001";
inline const std::string B = "2026-12-24T10:16:002";
inline const std::string C = "2026-12-24T10:17:003";

class WorldTest : public ::testing::Test {
protected:
    static constexpr float DT = 1.0f / 60.0f;

    void SetUp() override {
        engine::DataFolders::persistent(data.path());
        engine::Screen::size(1080, 1920);
        log = engine::CaptureLogSink::attach();
        ar = std::make_shared<services::FakeArSession>();
        gallery = std::make_shared<services::FakeGallery>();
        location = std::make_shared<services::FakeLocationService>();
        // Located, but no fix yet (latitude 0): every saved photo counts as nearby.
        location->statusAfterStart = services::LocationStatus::Running;
        services::Services::bind<services::ArSession>(ar);
        services::Services::bind<services::Gallery>(gallery);
        services::Services::bind<services::LocationService>(location);
        services::Services::bind<services::HttpClient>(std::make_shared<services::FakeHttpClient>());
        services::Services::bind<services::StreetMapService>(std::make_shared<services::FakeStreetMapService>());
        QZ::Cloud::set(CLOUD::BOOL_REMOTE_SETTINGS_LOADED, true);
        ConstantsEvent::eventFlow.subscribe(this, &WorldTest::onFlow);
        ConstantsEvent::eventHUDMessage.subscribe(this, &WorldTest::onNotice);
    }
    void TearDown() override {
        ConstantsEvent::eventFlow.unsubscribe(this, &WorldTest::onFlow);
        ConstantsEvent::eventHUDMessage.unsubscribe(this, &WorldTest::onNotice);
        if (world) world->dispose();
        world.reset();
    }

    void onFlow(FLOW_EVENT e) { flows.push_back(e); }
    void onNotice(const Manifest::Data::SpriteIndex& s) { notices.push_back(s.path); }

    // One frame of the app: the engine's frame, then the world's step as the controller takes it.
    // Input given is what the host would pump at the start of the first of these frames.
    void step(int frames = 1, float dt = DT, const std::function<void()>& input = {}) {
        for (int i = 0; i < frames; ++i) {
            engine::Input::beginFrame(dt);
            if (i == 0 && input) input();
            engine::FrameLoop::tick(dt);
            if (world) world->update(std::min(dt, 0.1f));
        }
    }

    // The world built, its scene loaded and tracking, the HUD open and the intro over.
    void startWorld() {
        world = std::make_unique<World>();
        ar->setState(services::ArSessionState::Tracking);
        step(5);
        ASSERT_EQ(count(FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE), 1);
        world->startGame();
        step(65);
        ASSERT_EQ(world->state(), WORLD_STATE::GAMEPLAY);
    }

    std::shared_ptr<PhotoData> addRecord(const std::string& uid, glm::vec3 position, glm::quat rotation = {1, 0, 0, 0},
                                         float lat = 43.5f, float lon = -77.25f) {
        auto record = std::make_shared<PhotoData>();
        record->uid = uid;
        record->position = position;
        record->rotation = rotation;
        record->latitude = lat;
        record->longitude = lon;
        PlayerData::photos.push_back(record);
        return record;
    }

    void cameraAt(glm::vec3 position, glm::quat rotation = {1, 0, 0, 0}) {
        ar->cameraPose(services::ArPose{position, rotation});
        step();
    }

    // A tap at a screen point: down in one frame, up in the next.
    void tap(glm::vec2 at) {
        step(1, DT, [&] { engine::Input::fingerDown(0, at); });
        step(1, DT, [&] { engine::Input::fingerUp(0, at); });
    }
    void tapCentre() { tap({540, 960}); }
    // The screen point where a world position shows in the AR camera.
    glm::vec2 onScreen(glm::vec3 world) {
        auto* camera = engine::SceneObject::find("Main Camera")->getComponent<engine::Camera>();
        glm::vec3 p = camera->worldToScreenPoint(world);
        return {p.x, p.y};
    }

    int count(FLOW_EVENT e) const { return static_cast<int>(std::count(flows.begin(), flows.end(), e)); }

    testing_support::TempDir data;
    std::shared_ptr<engine::CaptureLogSink> log;
    std::shared_ptr<services::FakeArSession> ar;
    std::shared_ptr<services::FakeGallery> gallery;
    std::shared_ptr<services::FakeLocationService> location;
    std::unique_ptr<World> world;
    std::vector<FLOW_EVENT> flows;
    std::vector<std::string> notices;
};
