#include <chrono>

#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/GpuContext.h"
#include "host/DeviceTurn.h"
#include "host/Hosts.h"

namespace host {

int runHeadless(int width, int height, int frames) {
    auto gpu = engine::GpuContext::createHeadless(width, height);
    if (!gpu) {
        engine::Log::error("Running without rendering: no GPU context");
        engine::Screen::size(width, height);
    }
    initialDeviceOrientation();
    if (!engine::SceneManager::buildList().empty()) engine::SceneManager::loadScene(0);

    // Fixed steps make a scripted run give the same result every time.
    const bool realtime = engine::Settings::has("realtime");
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    for (int frame = 1; (frames < 0 || frame <= frames) && !engine::Application::quitRequested(); ++frame) {
        float dt = 1.0f / 60.0f;
        if (realtime) {
            const auto now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        engine::Input::beginFrame(dt);
        if (turnRequestedAtFrame(frame)) turnDevice();
        engine::FrameLoop::tick(dt);
    }
    engine::Application::notify(engine::Application::Notice::Quit);
    return finishRun(0);
}

}  // namespace host
