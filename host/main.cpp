// The ormaline executable: parses and checks the flags, sets up the log and the data folder, opens a window
// (or runs headless), loads the start scene and runs the frame loop until the app quits or the
// frame budget is spent.
#include <cstdio>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/storage/PreferenceStore.h"
#include "host/DeploymentSettings.h"
#include "host/FlagChecks.h"
#include "host/Flags.h"
#include "host/Hosts.h"
#include "host/QuitSignals.h"
#include "host/RunStart.h"
#include "host/ScenarioFile.h"
#include "host/ScenarioLives.h"
#include "services/Services.h"

namespace {

int refuse(const std::string& reason) {
    std::fprintf(stderr, "ormaline: %s\n", reason.c_str());
    return 2;
}

// One life of the app: the log, the window or the headless host, the frame loop, and the
// saved state when it ends. A scenario's restart runs it again in a fresh process.
int runApp(int width, int height, bool window) {
    // Headless runs are one frame unless told otherwise (or playing a scenario, which ends by
    // itself); a window runs until it is closed.
    const int frames = engine::Settings::getInt("frames", window || engine::Settings::has("scenario") ? -1 : 1);
    engine::Log::addSink(std::make_shared<engine::ConsoleLogSink>());
    host::holdLogLines();
    engine::MainThread::adoptCurrentThread();

    int result = 0;
    bool opened = false;
    if (window) result = host::WindowHost::run(width, height, frames, opened);
    if (!opened) {
        if (window) {
            engine::Log::info("No display could be opened: running headless");
            if (!engine::Settings::has("screen")) width = 1080, height = 1920;
        }
        result = host::runHeadless(width, height, frames);
    }

    // A run refused at its host's last check has written nothing, and saves nothing either.
    if (host::runAccepted()) engine::PreferenceStore::save();
    services::Services::shutdown();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const host::FlagsOutcome flags = host::parseFlags(argc, argv);
    if (!flags.run) {
        if (flags.exitCode == 0) std::fputs(flags.message.c_str(), stdout);
        else refuse(flags.message);
        return flags.exitCode;
    }
    host::catchQuitSignals();
    // The scenario's settings count as flags, so they are read before anything looks at them.
    host::Scenario scenario;
    if (engine::Settings::has("scenario")) {
        std::string problem;
        if (!host::loadScenario(argc, argv, scenario, problem)) return refuse(problem);
    }
    host::fillDeployment();
    const bool forceWindow = engine::Settings::has("window");
    const bool window = forceWindow || (!engine::Settings::has("headless") && host::WindowHost::available());
    int width = window ? 540 : 1080, height = window ? 960 : 1920;
    if (auto screen = engine::Settings::find("screen")) host::checks::parseScreenSize(*screen, width, height);
    if (auto scene = engine::Settings::find("scene")) {
        const size_t scenes = engine::SceneManager::buildList().size();
        if (static_cast<size_t>(engine::Settings::getInt("scene", 0)) >= scenes)
            return refuse("--scene " + *scene + " is not in the build list" +
                          (scenes ? " (0 to " + std::to_string(scenes - 1) + ")" : " (it is empty)"));
    }
    if (engine::Settings::has("scenario"))
        return host::runScenarioLives(scenario, [&] { return runApp(width, height, window); });
    return runApp(width, height, window);
}
