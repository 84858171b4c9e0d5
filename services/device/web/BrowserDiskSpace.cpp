/*
 * Keeps the newest storage estimate of the page and serves it without waiting. freeMegabytes()
 * starts a question through _ask() when the last is old enough; the page's promise later calls the
 * exported C function, which passes the figures to answered(). That static method finds the object
 * through currentDiskSpace, and the ticket ties an answer to its question.
 */
#include "services/device/web/BrowserDiskSpace.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace services {
namespace {

// 0: the page has no Storage API to ask.
EM_JS(int, pageStorageEstimate, (int ticket), {
    if (typeof navigator === "undefined" || !navigator.storage || !navigator.storage.estimate) return 0;
    navigator.storage.estimate().then(
        (e) => _ormaline_browser_storage_estimate(ticket, typeof e.quota === "number" ? e.quota : -1,
                                                  typeof e.usage === "number" ? e.usage : 0),
        () => _ormaline_browser_storage_estimate(ticket, -1, -1));
    return 1;
});

// The C callback carries no object pointer, so the latest constructed object receives the answers.
BrowserDiskSpace* currentDiskSpace = nullptr;
// Shared by successive objects: if one asked ticket 1 and was destroyed, its successor asks ticket
// 2 and the late answer to 1 is ignored.
int estimateTickets = 0;

}  // namespace

BrowserDiskSpace::BrowserDiskSpace(std::optional<long long> forcedMegabytes) : _forcedMegabytes(forcedMegabytes) {
    currentDiskSpace = this;
    // Asked at once, so the first check (the HUD opening) already has an answer.
    if (!_forcedMegabytes) _ask();
}

BrowserDiskSpace::~BrowserDiskSpace() {
    if (currentDiskSpace == this) currentDiskSpace = nullptr;
}

void BrowserDiskSpace::_ask() const {
    const int ticket = ++estimateTickets;
    _askedAt = emscripten_get_now();
    if (!pageStorageEstimate(ticket)) {
        if (!_toldUnknown)
            engine::Log::error("Disk space: this page cannot tell what it may still store (no navigator.storage; "
                               "it needs a secure origin): no space is free");
        _toldUnknown = true;
        return;
    }
    // Setting this after the call is early enough, because promise callbacks never run before the
    // current code returns.
    _asking = ticket;
}

long long BrowserDiskSpace::freeMegabytes() const {
    if (_forcedMegabytes) return *_forcedMegabytes;
    // _askedAt is set even when the page has no Storage API, so that case too is retried at most
    // once per REFRESH_SECONDS.
    if (!_asking && emscripten_get_now() - _askedAt >= REFRESH_SECONDS * 1000) _ask();
    if (_known) return *_known;
    if (!_toldUnknown) engine::Log::info("Disk space: the browser has not told yet what the page may store");
    _toldUnknown = true;
    return 0;
}

void BrowserDiskSpace::answered(int ticket, double quota, double usage) {
    if (!currentDiskSpace || currentDiskSpace->_asking != ticket) return;
    BrowserDiskSpace& self = *currentDiskSpace;
    self._asking = 0;
    // _known is left alone, so an earlier figure stays in use until a later question succeeds.
    if (quota < 0) {
        if (!self._toldUnknown) engine::Log::error("Disk space: the browser gave no estimate of the page's storage");
        self._toldUnknown = true;
        return;
    }
    // Rounded down: quota 10,000,000 and usage 4,000,000 leave 6,000,000 bytes, about 5.7 MiB,
    // given as 5. Usage above the quota gives 0.
    const long long free =
        static_cast<long long>(std::floor(std::max(0.0, quota - std::max(0.0, usage)) / (1024.0 * 1024.0)));
    // Said when it changes by a whole megabyte, not on every question.
    if (free != self._known.value_or(-1))
        engine::Log::info("Disk space: the browser lets the page store " + std::to_string(free) + " MB more");
    self._known = free;
    // Lets a later loss of the estimate be logged again.
    self._toldUnknown = false;
}

}  // namespace services

extern "C" EMSCRIPTEN_KEEPALIVE void ormaline_browser_storage_estimate(int ticket, double quota, double usage) {
    services::BrowserDiskSpace::answered(ticket, quota, usage);
}
