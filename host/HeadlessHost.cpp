#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/audio/AudioMixer.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/GpuContext.h"
#include "host/DeviceTurn.h"
#include "host/Hosts.h"
#include "host/LinuxServices.h"
#include "host/RunStart.h"
#include "host/ScenarioRunner.h"
#include "host/Screenshot.h"
#include "host/ScreenLimit.h"
#include "host/StartScene.h"

namespace host {

int runHeadless(int width, int height, int frames) {
    auto gpu = engine::GpuContext::createHeadless(width, height);
    if (!gpu) {
        engine::Log::error("Running without rendering: no GPU context");
        engine::Screen::size(width, height);
    } else if (std::string tooLarge = screenBeyondGpu(width, height); !tooLarge.empty()) {
        std::fprintf(stderr, "ormaline: %s\n", tooLarge.c_str());
        return 2;
    }
    if (!acceptRun()) return 2;
    bindLinuxServices(false);
    initialDeviceOrientation();
    // Off-line mixing: sound advances with the frames, the same on every machine.
    engine::AudioMixer::openLoopback();
    loadStartScene();

    // Fixed steps make a scripted run give the same result every time. A real-time run paces its
    // frames at 60 per second, as a display would, so camera feeds and recordings see wall time.
    const bool realtime = engine::Settings::has("realtime");
    using Clock = std::chrono::steady_clock;
    constexpr auto FRAME = std::chrono::microseconds(16667);
    auto last = Clock::now();
    auto nextFrame = last;
    ScenarioRunner* scenario = ScenarioRunner::active();
    for (int frame = 1; (frames < 0 || frame <= frames) && !engine::Application::quitRequested(); ++frame) {
        float dt = 1.0f / 60.0f;
        if (realtime) {
            std::this_thread::sleep_until(nextFrame);
            const auto now = Clock::now();
            nextFrame = std::max(nextFrame + FRAME, now);
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        engine::Input::beginFrame(dt);
        if (turnRequestedAtFrame(frame)) turnDevice();
        if (scenario && scenario->beforeFrame(dt) == ScenarioRunner::Verdict::Failed) break;
        keepScreenToItsLock(dt);
        engine::FrameLoop::tick(dt);
    }
    engine::Application::notify(engine::Application::Notice::Quit);
    return finishRun(scenario ? ScenarioRunner::exitCode(scenario->runEnded()) : 0);
}

}  // namespace host
