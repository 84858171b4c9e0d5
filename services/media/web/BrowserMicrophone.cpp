/*
 * Connects the microphone interface to the page's getUserMedia, whose answer arrives long after
 * start has returned. Each request carries a ticket that both the page and the C++ object
 * remember; stopping or restarting changes it, and an answer with an old ticket is dropped. The
 * page calls back through the exported C function at the end, which reaches the current object by
 * way of a file-level pointer.
 */
#include "services/media/web/BrowserMicrophone.h"

#include <emscripten/emscripten.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

namespace services {
namespace {

EM_JS(int, pageMicrophoneAvailable, (), {
    return typeof navigator !== "undefined" && navigator.mediaDevices && navigator.mediaDevices.getUserMedia ? 1 : 0;
});

// The page keeps the stream where its recorder finds it: Module.ormalineMicrophone.pending is the
// answer still to come (a stream, or null when there is none), .stream the granted one.
EM_JS(int, pageMicrophoneStart, (int ticket), {
    if (typeof navigator === "undefined" || !navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) return 0;
    const mic = Module.ormalineMicrophone || (Module.ormalineMicrophone = {});
    if (mic.stream) mic.stream.getTracks().forEach((t) => t.stop());
    mic.stream = null;
    mic.ticket = ticket;
    let request;
    try {
        request = navigator.mediaDevices.getUserMedia({audio: true, video: false});
    } catch (e) {
        // A call that throws at once becomes a rejected promise, so both kinds of failure take the
        // one error path below.
        request = Promise.reject(e);
    }
    mic.pending = request.then((stream) => {
        if (mic.ticket !== ticket) {  // stopped before the browser answered
            // Nobody else holds this late stream, so its tracks would go on capturing if they were
            // not stopped here. mic.pending is left alone because it may already belong to a newer
            // request.
            stream.getTracks().forEach((t) => t.stop());
            return null;
        }
        mic.stream = stream;
        mic.pending = null;
        _ormaline_browser_microphone_answer(ticket, 1, 0);
        return stream;
    }, (error) => {
        if (mic.ticket === ticket) {
            mic.pending = null;
            const name = (error && error.name) || "";
            const code = {NotFoundError: 1, OverconstrainedError: 1, NotAllowedError: 2, SecurityError: 2,
                          NotReadableError: 3, AbortError: 3}[name] || 4;
            _ormaline_browser_microphone_answer(ticket, 0, code);
        }
        return null;
    });
    return 1;
});

// Real tickets start at 1, so setting 0 makes any answer still on its way stale.
EM_JS(void, pageMicrophoneStop, (), {
    const mic = Module.ormalineMicrophone;
    if (!mic) return;
    if (mic.stream) mic.stream.getTracks().forEach((t) => t.stop());
    mic.stream = null;
    mic.pending = null;
    mic.ticket = 0;
});

// The page's answer carries no object, only a ticket; it goes to the instance constructed last.
BrowserMicrophone* currentMicrophone = nullptr;
// Shared by all instances, so that one's ticket is not mistaken for another's.
int startTickets = 0;

// The getUserMedia error, grouped by the page: 1 none there (NotFoundError), 2 refused
// (NotAllowedError), 3 held elsewhere (NotReadableError), 4 anything else.
const char* why(int error) {
    switch (error) {
        case 1: return "the phone has no microphone (NotFoundError)";
        case 2: return "the user refused the page the microphone (NotAllowedError)";
        case 3: return "another program holds the microphone (NotReadableError)";
        default: return "the browser gave no microphone";
    }
}

}  // namespace

BrowserMicrophone::BrowserMicrophone(std::function<void()> onMissing) : _onMissing(std::move(onMissing)) {
    currentMicrophone = this;
}

BrowserMicrophone::~BrowserMicrophone() {
    if (_ticket) pageMicrophoneStop();
    // A newer instance may have taken the pointer over, and must keep it.
    if (currentMicrophone == this) currentMicrophone = nullptr;
}

std::vector<std::string> BrowserMicrophone::devices() {
    if (pageMicrophoneAvailable()) return {DEVICE};
    engine::Log::error("Microphone: this page cannot ask for one (no getUserMedia: it needs a secure origin)");
    if (_onMissing) _onMissing();
    return {};
}

bool BrowserMicrophone::start(const std::string&, int, int, SampleProcessor&) {
    stop();
    const int ticket = ++startTickets;
    if (!pageMicrophoneStart(ticket)) {
        engine::Log::error("Microphone: this page cannot ask for one (no getUserMedia: it needs a secure origin)");
        if (_onMissing) _onMissing();
        return false;
    }
    // Set after the request without a race: promise callbacks run only once this call has returned
    // to the browser.
    _ticket = ticket;
    engine::Log::info("Microphone: asked the browser for its microphone");
    return true;
}

void BrowserMicrophone::stop() {
    // The page holds one microphone for all instances, so an idle one must not stop what another
    // started.
    if (!_ticket) return;
    _ticket = 0;
    pageMicrophoneStop();
}

void BrowserMicrophone::answered(int ticket, bool granted, int error) {
    if (!currentMicrophone || currentMicrophone->_ticket != ticket) return;
    if (granted) {
        engine::Log::info("Microphone: the browser's microphone records the video's sound");
        return;
    }
    // Cleared before the callback is posted, so isRunning() is already false when it runs.
    currentMicrophone->_ticket = 0;
    engine::Log::error(std::string("Microphone: ") + why(error) + ": the video is recorded without sound");
    // Said on the frame after, as every service answer is.
    if (currentMicrophone->_onMissing) engine::MainThread::post(currentMicrophone->_onMissing);
}

}  // namespace services

extern "C" EMSCRIPTEN_KEEPALIVE void ormaline_browser_microphone_answer(int ticket, int granted, int error) {
    services::BrowserMicrophone::answered(ticket, granted != 0, error);
}
