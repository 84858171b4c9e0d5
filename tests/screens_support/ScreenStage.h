#pragma once
// A screen on its own: the main canvas as the start scene sets it up, the screen manager given
// it, device-service fakes bound, and no controller, so the flow events a screen raises are only
// recorded.
#include <nlohmann/json.hpp>

#include "engine/core/Templates.h"
#include "engine/ui/Canvas.h"
#include "screens/ScreenBase.h"
#include "screens/ScreenManager.h"
#include "screens_support/AppFixture.h"

namespace app_testing {

class ScreenStage : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The canvas of the start scene, as shipped.
        auto scene = engine::Templates::load("Scenes/init");
        ASSERT_TRUE(scene);
        for (const auto& child : (*scene)["objects"][0]["children"])
            if (child.value("name", "") == "Main Canvas")
                canvas = engine::Templates::build(child)->getComponent<engine::Canvas>();
        ASSERT_NE(canvas, nullptr);
        ScreenManager::init(canvas);
    }
    template <class T> T* open(std::string_view pPath) {
        ScreenManager::openScreen(pPath);
        return dynamic_cast<T*>(ScreenManager::currentScreen());
    }
    // Past the opening transition.
    static void settle() { testing_support::runFrames(10); }

    engine::Canvas* canvas = nullptr;
    FlowRecorder flow;
};

}  // namespace app_testing
