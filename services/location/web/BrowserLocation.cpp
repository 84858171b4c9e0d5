#include "services/location/web/BrowserLocation.h"

#include <emscripten/emscripten.h>

#include <string>

#include "engine/core/Log.h"

namespace services {
namespace {

// The watch's answers come back through the entries below, tagged with the number the page gave
// the watch, so a stopped watch's late answer is told apart from the currentLocation one's.
EM_JS(int, pageWatchPosition, (), {
    if (typeof navigator === "undefined" || !navigator.geolocation) return 0;
    const all = Module.ormalineLocation || (Module.ormalineLocation = {next: 1, watches: {}});
    const id = all.next++;
    all.watches[id] = navigator.geolocation.watchPosition(
        (p) => {
            const c = p.coords;
            _ormaline_browser_location_fix(id, c.latitude, c.longitude, c.altitude == null ? 0 : c.altitude,
                                           c.accuracy, p.timestamp / 1000);
        },
        (e) => _ormaline_browser_location_error(id, e.code),
        {enableHighAccuracy: true, maximumAge: 0});
    return id;
});

EM_JS(void, pageClearWatch, (int id), {
    const all = Module.ormalineLocation;
    if (!all || !(id in all.watches)) return;
    navigator.geolocation.clearWatch(all.watches[id]);
    delete all.watches[id];
});

// The permission's state as the page knows it now and whenever the user changes it in the
// browser's settings: 1 granted, 0 prompt, -1 denied.
EM_JS(void, pageFollowPermission, (), {
    if (typeof navigator === "undefined" || !navigator.permissions || !navigator.permissions.query) return;
    const code = (state) => state === "granted" ? 1 : state === "denied" ? -1 : 0;
    navigator.permissions.query({name: "geolocation"}).then((status) => {
        _ormaline_browser_location_permission(code(status.state));
        status.onchange = () => _ormaline_browser_location_permission(code(status.state));
    }, () => {});
});

BrowserLocation* currentLocation = nullptr;

const char* errorText(int code) {
    switch (code) {
        case BrowserLocation::PERMISSION_DENIED: return "the user refused the page its position";
        case BrowserLocation::POSITION_UNAVAILABLE: return "the device cannot determine its position";
        case BrowserLocation::TIMEOUT: return "no position came in time";
        default: return "an unknown error";
    }
}

}  // namespace

BrowserLocation::BrowserLocation() {
    currentLocation = this;
    pageFollowPermission();
}

BrowserLocation::~BrowserLocation() {
    if (_watch) pageClearWatch(static_cast<int>(_watch));
    if (currentLocation == this) currentLocation = nullptr;
}

void BrowserLocation::start(float, float updateDistanceMetres) {
    _filter.distance(updateDistanceMetres);
    if (_status == LocationStatus::Running || _status == LocationStatus::Initializing) return;
    if (_watch) pageClearWatch(static_cast<int>(_watch));
    _watch = static_cast<unsigned>(pageWatchPosition());
    if (!_watch) {
        _noApi = true;
        _status = LocationStatus::Failed;
        engine::Log::error("Location unavailable: this page has no Geolocation API (it needs a secure origin)");
        return;
    }
    _status = LocationStatus::Initializing;
}

void BrowserLocation::stop() {
    if (_watch) pageClearWatch(static_cast<int>(_watch));
    _watch = 0;
    _status = LocationStatus::Stopped;
}

void BrowserLocation::positioned(unsigned watch, const LocationFix& fix) {
    if (!watch || watch != _watch) return;
    _refused = false;
    _filter.offer(fix);
    _status = LocationStatus::Running;
}

void BrowserLocation::failed(unsigned watch, int code) {
    if (!watch || watch != _watch) return;
    // A watch that timed out goes on watching: the position may still come.
    if (code == TIMEOUT) return;
    engine::Log::info(std::string("Location: ") + errorText(code));
    if (code == PERMISSION_DENIED) {
        // The browser does not ask again on this watch: it is over, and location is off until the
        // user allows it (the permission's change says so).
        _refused = true;
        pageClearWatch(static_cast<int>(_watch));
        _watch = 0;
    }
    _status = LocationStatus::Failed;
}

void BrowserLocation::permission(int state) {
    const bool refused = state < 0;
    if (refused == _refused) return;
    _refused = refused;
    engine::Log::info(refused ? "Location: the browser refuses the page its position"
                              : "Location: the browser lets the page ask for its position");
}

}  // namespace services

extern "C" {

EMSCRIPTEN_KEEPALIVE void ormaline_browser_location_fix(int watch, double latitude, double longitude, double altitude,
                                                        double accuracy, double timestamp) {
    if (!services::currentLocation) return;
    services::LocationFix fix;
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.altitude = altitude;
    fix.horizontalAccuracy = static_cast<float>(accuracy);
    fix.timestamp = timestamp;
    services::currentLocation->positioned(static_cast<unsigned>(watch), fix);
}

EMSCRIPTEN_KEEPALIVE void ormaline_browser_location_error(int watch, int code) {
    if (services::currentLocation) services::currentLocation->failed(static_cast<unsigned>(watch), code);
}

EMSCRIPTEN_KEEPALIVE void ormaline_browser_location_permission(int state) {
    if (services::currentLocation) services::currentLocation->permission(state);
}

}
