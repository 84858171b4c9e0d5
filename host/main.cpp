// The ormaline executable: parses the flags, sets up the log and the data folder, opens a window
// (or runs headless), loads the start scene and runs the frame loop until the app quits or the
// frame budget is spent.
#include <cstdio>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Settings.h"
#include "engine/storage/DataFolders.h"
#include "engine/storage/PreferenceStore.h"
#include "host/Flags.h"
#include "host/Hosts.h"
#include "host/Screenshot.h"
#include "services/Services.h"

namespace host {

int finishRun(int exitCode) {
    if (auto path = engine::Settings::find("screenshot"); path && !path->empty())
        if (!writeScreenshot(*path)) return 1;
    return exitCode;
}

}  // namespace host

namespace {

// "WxH" (or "W,H"); false for anything else.
bool parseScreenSize(const std::string& text, int& width, int& height) {
    char separator = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &width, &separator, &height, &rest) != 3) return false;
    if (separator != 'x' && separator != 'X' && separator != ',') return false;
    return width > 0 && height > 0 && width <= 16384 && height <= 16384;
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
    const bool forceWindow = engine::Settings::has("window");
    const bool window = forceWindow || (!engine::Settings::has("headless") && host::WindowHost::available());
    int width = window ? 540 : 1080, height = window ? 960 : 1920;
    if (auto screen = engine::Settings::find("screen"); screen && !parseScreenSize(*screen, width, height)) {
        std::fprintf(stderr, "ormaline: --screen wants WIDTHxHEIGHT (like 1080x1920), not '%s'\n", screen->c_str());
        return 2;
    }
    // Headless runs are one frame unless told otherwise; a window runs until it is closed.
    const int frames = engine::Settings::getInt("frames", window ? -1 : 1);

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

    int result = 0;
    bool opened = false;
    if (window) result = host::WindowHost::run(width, height, frames, opened);
    if (!opened) {
        if (window) {
            engine::Log::info("No display could be opened: running headless");
            if (!engine::Settings::has("screen")) width = 1080, height = 1920;
        }
        // What the run really is, for the services that choose their defaults by it.
        engine::Settings::set("headless", "1");
        result = host::runHeadless(width, height, frames < 0 ? 1 : frames);
    }

    engine::PreferenceStore::save();
    services::Services::shutdown();
    return result;
}
