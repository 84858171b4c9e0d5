/*
 * Switches the light of the open back camera's video track and remembers the wanted state. on()
 * and off() both go through light(), which asks the page only if the track reports a torch. The
 * page applies the constraint asynchronously, so a refusal arrives later through the exported C
 * function, which only logs it.
 */
#include "services/device/web/BrowserTorch.h"

#include <emscripten/emscripten.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"

namespace services {
namespace {

// Gives 0 as well when the stream number has no entry or no video track, or the browser lacks
// getCapabilities.
EM_JS(int, pageTrackHasTorch, (int stream), {
    const entry = Module.ormalineCamera && Module.ormalineCamera.streams[stream];
    const track = entry && entry.stream && entry.stream.getVideoTracks()[0];
    if (!track || typeof track.getCapabilities !== "function") return 0;
    return track.getCapabilities().torch === true ? 1 : 0;
});

// The light follows the constraint once the camera has applied it; a refusal comes back through
// ormaline_browser_torch_failed with the error's name and message.
EM_JS(void, pageTrackTorch, (int stream, int on), {
    const entry = Module.ormalineCamera && Module.ormalineCamera.streams[stream];
    const track = entry && entry.stream && entry.stream.getVideoTracks()[0];
    if (!track) return;
    track.applyConstraints({advanced: [{torch: !!on}]}).catch((e) => {
        Module.ormalineTorchError = [(e && e.name) || "Error", (e && e.message) || String(e)];
        _ormaline_browser_torch_failed();
    });
});

// The failure callback takes no arguments, so name (0) and message (1) are left on Module and
// copied out here; stringToUTF8 cuts them to size, terminator included.
EM_JS(void, pageTorchError, (int which, char* buffer, int size), {
    stringToUTF8((Module.ormalineTorchError || ["", ""])[which], buffer, size);
});

}  // namespace

// Asked afresh on each call, since the camera may have been opened or closed in between.
bool BrowserTorch::isAvailable() const {
    const int stream = _stream ? _stream() : 0;
    return stream != 0 && pageTrackHasTorch(stream) != 0;
}

void BrowserTorch::on() { light(true); }

void BrowserTorch::off() { light(false); }

void BrowserTorch::light(bool on) {
    if (on == _on) return;
    // Recorded before the camera is asked, and not undone by a refusal: isOn() tells the state
    // last requested.
    _on = on;
    engine::Log::info(on ? "Torch on" : "Torch off");
    if (isAvailable()) return pageTrackTorch(_stream(), on ? 1 : 0);
    if (!_toldNone)
        engine::Log::info("Torch: the back camera has no light the browser can switch; only the state is kept");
    _toldNone = true;
}

}  // namespace services

extern "C" EMSCRIPTEN_KEEPALIVE void ormaline_browser_torch_failed() {
    char name[128], message[512];
    services::pageTorchError(0, name, sizeof name);
    services::pageTorchError(1, message, sizeof message);
    engine::Log::error("Torch: the camera did not switch its light: " + engine::quoteForLog(name) + ": " +
                       engine::quoteForLog(message));
}
