/*
 * Ties a run of the app to the page around it: publishes the run's state to page scripts, passes
 * on visibility changes and lets XR sessions drive the frames. A scenario's restart is a page
 * reload, so its step and life number travel in the address, written before the reload and read
 * back by the next life.
 */
#include "host/web/PageRun.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "services/camera/web/WebXrArSession.h"

namespace host::web {
namespace {

// Scripts can poll the object on window or set the optional callback, which gets the same object.
EM_JS(void, setRunState, (const char* state, int exitCode), {
    window.ormalineRun = {state: UTF8ToString(state), exitCode: exitCode, life: Module.ormalineLife || 0};
    if (Module.onOrmalineRun) Module.onOrmalineRun(window.ormalineRun);
});

// Waits for the write to lasting storage in progress, so the next life finds what this one saved.
EM_JS(void, reloadWhenSaved, (int step), {
    const reload = () => {
        const state = Module.ormalineStorage;
        if (state && (state.running || state.again)) {
            // Looks again every 20 ms while a write runs or another is queued behind it; leaving
            // earlier could lose the last save.
            setTimeout(reload, 20);
            return;
        }
        const address = new URL(window.location.href);
        address.searchParams.set("step", String(step));
        address.searchParams.set("life", String((Module.ormalineLife || 0) + 1));
        window.ormalineRun = {state: "restarting", exitCode: -1, life: Module.ormalineLife || 0};
        window.location.replace(address.toString());
    };
    reload();
});

// Missing, malformed, zero and negative values all give 0, so a first load without parameters
// starts at step 0, life 0.
EM_JS(int, addressNumber, (const char* name), {
    const value = new URL(window.location.href).searchParams.get(UTF8ToString(name));
    const number = value === null ? 0 : parseInt(value, 10);
    return Number.isFinite(number) && number > 0 ? number : 0;
});

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    pageHidden(e->hidden != 0);
    return EM_FALSE;
}

}  // namespace

// There is no exit code yet, so -1 fills its place.
void reportRunStarted() { setRunState("running", -1); }
void reportRunEnded(int exitCode) { setRunState("ended", exitCode); }
void reloadAtScenarioStep(size_t step) { reloadWhenSaved(static_cast<int>(step)); }
size_t scenarioFirstStep() { return static_cast<size_t>(addressNumber("step")); }
size_t scenarioLife() { return static_cast<size_t>(addressNumber("life")); }
void runFramesOnXrSessions(void (*frame)()) {
    // The page's own animation frames pause for the session's: the browser shows the session's
    // frames, and one frame loop keeps one frame's order.
    services::WebXrArSession::frameHost(
        {frame, [](bool pageDrives) { pageDrives ? emscripten_resume_main_loop() : emscripten_pause_main_loop(); }});
}

bool xrViewSize(int& width, int& height) {
    // The call also fills in the framebuffer and origin, which are dropped here.
    unsigned framebuffer = 0;
    int x = 0, y = 0;
    return services::WebXrArSession::presentTarget(framebuffer, x, y, width, height);
}

void listenToPageVisibility() { emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility); }

}  // namespace host::web
