#include "services/device/web/BrowserPermissions.h"

#include <emscripten/emscripten.h>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"
#include "services/device/linux/DesktopPermissions.h"

namespace services {
namespace {

// The states of the kinds asked for (a bit each: 2 camera, 4 microphone, 8 geolocation), now and
// at every change. A browser that does not know a name (some know no "microphone") rejects it:
// its prompts' answers are all there is.
EM_JS(void, pageFollowPermissions, (int kinds), {
    if (typeof navigator === "undefined" || !navigator.permissions || !navigator.permissions.query) return;
    const code = (state) => state === "granted" ? 1 : state === "denied" ? -1 : 0;
    [[1, "camera"], [2, "microphone"], [3, "geolocation"]].forEach(([kind, name]) => {
        if (!(kinds & (1 << kind))) return;
        let query;
        try {
            query = navigator.permissions.query({name});
        } catch (e) {
            return;
        }
        query.then((status) => {
            _ormaline_browser_permission_state(kind, code(status.state));
            status.onchange = () => _ormaline_browser_permission_state(kind, code(status.state));
        }, () => {});
    });
});

// The browser's own prompt: 1 granted, 0 refused, 2 no such device (nothing to grant).
EM_JS(void, pageAskPermission, (int kind), {
    const tell = (answer) => _ormaline_browser_permission_prompt(kind, answer);
    if (kind === 3) {
        if (!navigator.geolocation) return tell(0);
        // A position that cannot be found is still a permission given.
        navigator.geolocation.getCurrentPosition(() => tell(1), (e) => tell(e.code === 1 ? 0 : 1),
                                                 {maximumAge: Infinity, timeout: 30000});
        return;
    }
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) return tell(0);
    navigator.mediaDevices.getUserMedia(kind === 1 ? {video: true} : {audio: true}).then((stream) => {
        stream.getTracks().forEach((t) => t.stop());
        tell(1);
    }, (e) => {
        const name = (e && e.name) || "";
        tell(name === "NotAllowedError" || name === "SecurityError" ? 0
             : name === "NotFoundError" || name === "OverconstrainedError" ? 2 : 1);
    });
});

BrowserPermissions* currentPermissions = nullptr;

const char* browserName(BrowserPermissions::Kind kind) {
    switch (kind) {
        case BrowserPermissions::Kind::Camera: return "camera";
        case BrowserPermissions::Kind::Microphone: return "microphone";
        case BrowserPermissions::Kind::Geolocation: return "geolocation";
        default: return "";
    }
}

}  // namespace

BrowserPermissions::Kind BrowserPermissions::kindOf(const std::string& permission) {
    if (permissionMatches("CAMERA", permission)) return Kind::Camera;
    if (permissionMatches("RECORD_AUDIO", permission)) return Kind::Microphone;
    if (permissionMatches("ACCESS_FINE_LOCATION", permission) ||
        permissionMatches("ACCESS_COARSE_LOCATION", permission))
        return Kind::Geolocation;
    return Kind::None;
}

BrowserPermissions::BrowserPermissions(std::string denied, std::vector<Kind> fromBrowser)
    : _denied(std::move(denied)) {
    currentPermissions = this;
    int kinds = 0;
    for (Kind kind : fromBrowser) {
        if (kind == Kind::None) continue;
        _entries[static_cast<int>(kind)].fromBrowser = true;
        kinds |= 1 << static_cast<int>(kind);
    }
    if (kinds) pageFollowPermissions(kinds);
}

BrowserPermissions::~BrowserPermissions() {
    if (currentPermissions == this) currentPermissions = nullptr;
}

bool BrowserPermissions::_deniedByFlag(const std::string& permission) const {
    return !DesktopPermissions(_denied).hasPermission(permission);
}

bool BrowserPermissions::hasPermission(const std::string& permission) const {
    if (_deniedByFlag(permission)) return false;
    const Entry& entry = _entries[static_cast<int>(kindOf(permission))];
    if (!entry.fromBrowser) return true;
    return entry.state == State::Granted || entry.noDevice;
}

void BrowserPermissions::_answer(const std::string& permission, Answer answered, bool granted) {
    engine::Log::info("Permission " + engine::quoteForLog(permission) + (granted ? " granted" : " refused"));
    if (answered) engine::MainThread::post([answered = std::move(answered), granted] { answered(granted); });
}

void BrowserPermissions::requestPermission(const std::string& permission, Answer answered) {
    const Kind kind = kindOf(permission);
    Entry& entry = _entries[static_cast<int>(kind)];
    if (_deniedByFlag(permission) || !entry.fromBrowser || entry.state == State::Granted ||
        entry.state == State::Denied || entry.noDevice)
        return _answer(permission, std::move(answered), hasPermission(permission));
    // The browser would ask the user (or has not said yet): its prompt decides. One prompt a kind.
    const bool asking = !entry.waiting.empty();
    entry.waiting.emplace_back(permission, std::move(answered));
    if (asking) return;
    engine::Log::info(std::string("Permission ") + engine::quoteForLog(permission) + ": the browser asks for the " +
                      browserName(kind));
    pageAskPermission(static_cast<int>(kind));
}

void BrowserPermissions::stateTold(int kind, int state) {
    if (!currentPermissions || kind <= 0 || kind > 3) return;
    Entry& entry = currentPermissions->_entries[kind];
    entry.followed = true;
    entry.state = state > 0 ? State::Granted : state < 0 ? State::Denied : State::Prompt;
    // A device plugged in later is asked for again.
    if (entry.state != State::Prompt) entry.noDevice = false;
}

void BrowserPermissions::promptAnswered(int kind, int answer) {
    if (!currentPermissions || kind <= 0 || kind > 3) return;
    BrowserPermissions& self = *currentPermissions;
    Entry& entry = self._entries[kind];
    if (answer == 2) {
        engine::Log::info(std::string("Permissions: the browser has no ") + browserName(static_cast<Kind>(kind)) +
                          " to grant");
        entry.noDevice = true;
    } else if (answer == 1) {
        // Granted for this visit, whatever the Permissions API says of the next.
        entry.state = State::Granted;
    } else if (!entry.followed) {
        // Where the Permissions API does not follow it, the prompt's answer is all there is. Where
        // it does, a prompt closed unanswered leaves it at "prompt": the next press asks again.
        entry.state = State::Denied;
    }
    std::vector<std::pair<std::string, Answer>> waiting = std::move(entry.waiting);
    entry.waiting.clear();
    const bool granted = answer != 0;
    for (auto& [permission, answered] : waiting)
        self._answer(permission, std::move(answered), granted && !self._deniedByFlag(permission));
}

}  // namespace services

extern "C" EMSCRIPTEN_KEEPALIVE void ormaline_browser_permission_state(int kind, int state) {
    services::BrowserPermissions::stateTold(kind, state);
}

extern "C" EMSCRIPTEN_KEEPALIVE void ormaline_browser_permission_prompt(int kind, int answer) {
    services::BrowserPermissions::promptAnswered(kind, answer);
}
