// The ormaline executable: parses the flags, sets up the log and the data folder, loads the start
// scene and runs the frame loop until the app quits or the frame budget is spent.
#include <chrono>
#include <cstdio>
#include <memory>

#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/storage/DataFolders.h"
#include "engine/storage/PreferenceStore.h"
#include "host/Flags.h"
#include "services/Services.h"

namespace {

int runHeadless() {
    const int frames = engine::Settings::getInt("frames", 1);
    const bool realtime = engine::Settings::has("realtime");
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    for (int i = 0; i < frames && !engine::Application::quitRequested(); ++i) {
        float dt = 1.0f / 60.0f;
        if (realtime) {
            auto now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        engine::Input::beginFrame(dt);
        engine::FrameLoop::tick(dt);
    }
    engine::Application::notify(engine::Application::Notice::Quit);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!host::parseFlags(argc, argv, error)) {
        std::fprintf(stderr, "ormaline: %s\n", error.c_str());
        return 2;
    }
    if (engine::Settings::has("help")) {
        std::fputs(host::helpText().c_str(), stdout);
        return 0;
    }
    engine::Log::addSink(std::make_shared<engine::ConsoleLogSink>());
    if (auto logFile = engine::Settings::find("log-file")) {
        auto sink = std::make_shared<engine::FileLogSink>(*logFile);
        if (sink->isOpen())
            engine::Log::addSink(sink);
        else
            engine::Log::error("Cannot open the log file " + *logFile);
    }
    engine::MainThread::adoptCurrentThread();
    engine::Log::info("Data folder: " + engine::DataFolders::persistent());

    if (!engine::SceneManager::buildList().empty()) engine::SceneManager::loadScene(0);
    const int result = runHeadless();

    engine::PreferenceStore::save();
    services::Services::shutdown();
    return result;
}
