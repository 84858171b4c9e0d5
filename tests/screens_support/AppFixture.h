#pragma once
// The app as the controller starts it, on device-service fakes and a fresh data folder: the
// start scene with "Main", its canvas and UI camera, a 1080 x 1920 portrait screen, and the log
// captured. Helpers press template buttons by object name and run frames until something holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ConstantsEvent.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/storage/DataFolders.h"
#include "engine/ui/Button.h"
#include "qz/assets/Manifest.h"
#include "services/Services.h"
#include "services/camera/fake/FakeArSession.h"
#include "services/device/fake/FakeAnalytics.h"
#include "services/device/fake/FakeBrowser.h"
#include "services/device/fake/FakePermissions.h"
#include "services/device/fake/FakeSocialSdk.h"
#include "support/Frames.h"
#include "support/TempDir.h"

namespace app_testing {

struct Fakes {
    std::shared_ptr<services::FakeArSession> arSession = std::make_shared<services::FakeArSession>();
    std::shared_ptr<services::FakeSocialSdk> social = std::make_shared<services::FakeSocialSdk>();
    std::shared_ptr<services::FakePermissions> permissions = std::make_shared<services::FakePermissions>();
    std::shared_ptr<services::FakeBrowser> browser = std::make_shared<services::FakeBrowser>();
    std::shared_ptr<services::FakeAnalytics> analytics = std::make_shared<services::FakeAnalytics>();

    void bind() const {
        services::Services::bind<services::ArSession>(arSession);
        services::Services::bind<services::SocialSdk>(social);
        services::Services::bind<services::Permissions>(permissions);
        services::Services::bind<services::Browser>(browser);
        services::Services::bind<services::Analytics>(analytics);
    }
};

// The flow events raised on the bus, in order.
class FlowRecorder {
public:
    FlowRecorder() { ConstantsEvent::eventFlow.subscribe(this, &FlowRecorder::_onFlow); }
    ~FlowRecorder() { ConstantsEvent::eventFlow.unsubscribe(this, &FlowRecorder::_onFlow); }
    std::vector<FLOW_EVENT> events;
    size_t count(FLOW_EVENT e) const { return static_cast<size_t>(std::count(events.begin(), events.end(), e)); }

private:
    void _onFlow(FLOW_EVENT e) { events.push_back(e); }
};

// An active object by name whose button is pressed as a finished touch would.
inline bool press(const std::string& name) {
    engine::SceneObject* object = engine::SceneObject::find(name);
    if (!object) return false;
    auto* button = object->getComponent<engine::Button>();
    if (!button || !button->isInteractable()) return false;
    button->click();
    return true;
}

inline bool runUntil(const std::function<bool()>& done, int maxFrames = 600, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        testing_support::runFrame(dt);
    }
    return done();
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::DataFolders::persistent(data.file("data"));
        fakes.bind();
        log = engine::CaptureLogSink::attach();
        engine::Screen::size(1080, 1920);
        engine::Input::deviceOrientation(engine::DeviceOrientation::Portrait);
    }
    void TearDown() override { engine::Log::removeSink(log); }

    // Loads the start scene and runs the first frame (the controller's start-up).
    void startApp() {
        engine::SceneManager::loadScene(Manifest::Scene::init);
        testing_support::runFrame();
    }
    // Runs frames until the AR session tracks and the intro has opened.
    bool reachIntro() {
        fakes.arSession->setState(services::ArSessionState::Tracking);
        return runUntil([] { return engine::SceneObject::find("ScreenIntro") != nullptr; });
    }

    testing_support::TempDir data;
    Fakes fakes;
    std::shared_ptr<engine::CaptureLogSink> log;
};

}  // namespace app_testing
