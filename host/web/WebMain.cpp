// The app in a browser page: the same flags (from the page's address), the same start scene, the
// same scenario runner as the Linux hosts, drawn with WebGL 2 on the page's canvas. The frame loop
// runs on the browser's animation frames; nothing here blocks the page's thread. The data folder
// lives in the browser's lasting storage (LastingStorage), so it must be read back before the app
// starts: main only checks the flags, and the app starts once the storage is ready.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "engine/audio/AudioMixer.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/GpuContext.h"
#include "engine/storage/DataWrites.h"
#include "engine/storage/PreferenceStore.h"
#include "host/DeploymentSettings.h"
#include "host/DeviceTurn.h"
#include "host/FlagChecks.h"
#include "host/Flags.h"
#include "host/RunStart.h"
#include "host/ScenarioFile.h"
#include "host/ScenarioRunner.h"
#include "host/ScreenLimit.h"
#include "host/Screenshot.h"
#include "host/StartScene.h"
#include "host/web/LastingStorage.h"
#include "host/web/PageInput.h"
#include "host/web/PageRun.h"
#include "host/web/WebServices.h"
#include "services/Services.h"
#include "services/camera/web/WebXrArSession.h"

namespace host::web {
namespace {

using engine::Application;

struct Run {
    Scenario scenario;
    std::unique_ptr<ScenarioRunner> runner;
    std::unique_ptr<engine::GpuContext> gpu;
    int width = 1080, height = 1920;
    bool followPage = true;  // no --screen: the screen is the canvas's size on the page
    int frames = -1, frame = 0;
    bool fixedStep = false;
    std::chrono::steady_clock::time_point last;
    std::atomic<bool> dataWritten{false};
    bool ended = false;
    bool xrSized = false;
    std::pair<int, int> sizeBeforeXr;
};

Run& run() {
    static Run r;
    return r;
}

// The canvas's size on the page in device pixels: what a phone's screen of that size would draw.
void pageCanvasSize(int& width, int& height) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    const double ratio = emscripten_get_device_pixel_ratio();
    width = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
    height = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
}

void followThePage() {
    Run& r = run();
    int w = 0, h = 0;
    pageCanvasSize(w, h);
    if (w == engine::Screen::width() && h == engine::Screen::height()) return;
    emscripten_set_canvas_element_size(kCanvas, w, h);
    engine::Screen::size(w, h);
    r.width = w, r.height = h;
}

void end(int exitCode) {
    Run& r = run();
    if (r.ended) return;
    r.ended = true;
    emscripten_cancel_main_loop();
    Application::notify(Application::Notice::Quit);
    const bool restart = exitCode == ScenarioRunner::RESTART_EXIT;
    exitCode = finishRun(exitCode);
    if (runAccepted()) engine::PreferenceStore::save();
    const size_t nextStep = r.runner ? r.runner->nextStep() : 0;
    services::Services::shutdown();
    saveToLastingStorage();
    if (restart && exitCode == ScenarioRunner::RESTART_EXIT) {
        // A restart is the page loaded again on the same storage, the scenario going on after it.
        reloadAtScenarioStep(nextStep);
        return;
    }
    if (exitCode == 0 && r.runner)
        std::printf("ormaline: scenario passed: %zu steps in %zu run%s of the app\n", r.scenario.steps.size(),
                    scenarioLife() + 1, scenarioLife() == 0 ? "" : "s");
    reportRunEnded(exitCode);
}

void frame() {
    Run& r = run();
    if (r.ended) return;  // a WebXR session's frames may come after the end
    const auto now = std::chrono::steady_clock::now();
    // A scripted run advances a fixed step, as headless, so it plays the same everywhere; a user's
    // run follows the clock, and a hidden tab's pause does not become one giant step.
    const float dt = r.fixedStep ? 1.0f / 60.0f
                                 : std::clamp(std::chrono::duration<float>(now - r.last).count(), 0.0f, 0.1f);
    r.last = now;
    ++r.frame;
    engine::Input::beginFrame(dt);
    // In a WebXR session the screen is the session's view; after it, what it was before.
    if (int xrWidth = 0, xrHeight = 0; xrViewSize(xrWidth, xrHeight)) {
        if (!r.xrSized) r.sizeBeforeXr = {engine::Screen::width(), engine::Screen::height()};
        r.xrSized = true;
        engine::Screen::size(xrWidth, xrHeight);
    } else if (std::exchange(r.xrSized, false)) {
        engine::Screen::size(r.sizeBeforeXr.first, r.sizeBeforeXr.second);
    }
    if (r.followPage && !r.xrSized) followThePage();
    deliverPageInput(dt);
    if (turnRequestedAtFrame(r.frame)) turnDevice();
    if (r.runner) {
        const ScenarioRunner::Verdict verdict = r.runner->beforeFrame(dt);
        if (verdict == ScenarioRunner::Verdict::Failed || verdict == ScenarioRunner::Verdict::Passed ||
            verdict == ScenarioRunner::Verdict::Restart) {
            end(ScenarioRunner::exitCode(verdict));
            return;
        }
    }
    keepScreenToItsLock(dt);
    engine::FrameLoop::tick(dt);
    r.gpu->present();
    if (r.dataWritten.exchange(false)) saveToLastingStorage();
    if (Application::quitRequested() || (r.frames >= 0 && r.frame >= r.frames))
        end(r.runner ? ScenarioRunner::exitCode(r.runner->runEnded()) : 0);
}

std::unique_ptr<engine::GpuContext> canvasContext() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;  // the scene draws into the screen's own framebuffer
    attributes.antialias = EM_FALSE;
    // Kept after it is shown, so the page's screenshot (and the tests') is the last frame.
    attributes.preserveDrawingBuffer = EM_TRUE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        engine::Log::error("This browser gives no WebGL 2 context: nothing can be drawn");
        return nullptr;
    }
    auto gpu = engine::GpuContext::adoptCurrent({[] {},
                                                 [](int& w, int& h) { emscripten_get_canvas_element_size(kCanvas, &w, &h); }});
    // In a WebXR session each frame goes into the session's layer, at its view's viewport.
    if (gpu)
        gpu->presentTarget([](engine::GpuContext::PresentTarget& t) {
            return services::WebXrArSession::presentTarget(t.framebuffer, t.x, t.y, t.width, t.height);
        });
    return gpu;
}

void start(bool) {
    Run& r = run();
    if (r.followPage) pageCanvasSize(r.width, r.height);
    emscripten_set_canvas_element_size(kCanvas, r.width, r.height);
    r.gpu = canvasContext();
    if (!r.gpu) return reportRunEnded(2);
    if (std::string tooLarge = screenBeyondGpu(r.width, r.height); !tooLarge.empty()) {
        std::fprintf(stderr, "ormaline: %s\n", tooLarge.c_str());
        return reportRunEnded(2);
    }
    if (!acceptRun()) return reportRunEnded(2);
    engine::DataWrites::listen([] { run().dataWritten = true; });
    bindWebServices();
    engine::Screen::size(r.width, r.height);
    initialDeviceOrientation();
    engine::AudioMixer::openDevice();
    loadStartScene();
    listenToPageInput();
    listenToPageVisibility();
    if (engine::Settings::has("scenario"))
        r.runner = std::make_unique<ScenarioRunner>(r.scenario, scenarioFirstStep(), scenarioFolder(),
                                                    engine::Settings::get("out", "/out"));
    if (r.runner) ScenarioRunner::active(r.runner.get());
    r.fixedStep = r.runner || engine::Settings::has("fixed-step");
    r.last = std::chrono::steady_clock::now();
    engine::Log::info("Web host: " + std::to_string(engine::Screen::width()) + " x " +
                      std::to_string(engine::Screen::height()) + " (" + r.gpu->rendererName() + ")");
    reportRunStarted();
    emscripten_set_main_loop(frame, 0, EM_FALSE);
    runFramesOnXrSessions(frame);
}

int refuse(const std::string& reason) {
    std::fprintf(stderr, "ormaline: %s\n", reason.c_str());
    reportRunEnded(2);
    return 2;
}

}  // namespace

// The page is hidden or shown again (another tab, the phone's home button): the app hears it as a
// phone app does, and what it saved reaches lasting storage before the browser may drop the page.
void pageHidden(bool hidden) {
    if (run().ended || !run().gpu) return;
    Application::notify(hidden ? Application::Notice::FocusLost : Application::Notice::Foreground);
    Application::notify(hidden ? Application::Notice::Background : Application::Notice::FocusGained);
    if (hidden) {
        engine::PreferenceStore::save();
        saveToLastingStorage();
    }
}

}  // namespace host::web

int main(int argc, char** argv) {
    using namespace host::web;
    const host::FlagsOutcome flags = host::parseFlags(argc, argv);
    if (!flags.run) {
        if (flags.exitCode == 0) std::fputs(flags.message.c_str(), stdout);
        else refuse(flags.message);
        return flags.exitCode;
    }
    Run& r = run();
    if (engine::Settings::has("scenario")) {
        std::string problem;
        if (!host::loadScenario(argc, argv, r.scenario, problem)) return refuse(problem);
    }
    host::fillDeployment();
    if (auto screen = engine::Settings::find("screen")) {
        host::checks::parseScreenSize(*screen, r.width, r.height);
        r.followPage = false;
    }
    r.frames = engine::Settings::getInt("frames", -1);
    engine::Log::addSink(std::make_shared<engine::ConsoleLogSink>());
    host::holdLogLines();
    engine::MainThread::adoptCurrentThread();
    openLastingStorage(start);
    return 0;
}
