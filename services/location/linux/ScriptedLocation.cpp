/*
 * Passes a script's positions to the app through one pending slot: feed() fills it, and it empties
 * into the distance filter once start() has been called with the switch on.
 */
#include "services/location/linux/ScriptedLocation.h"

#include <chrono>

namespace services {

void ScriptedLocation::start(float, float updateDistanceMetres) {
    _filter.distance(updateDistanceMetres);
    if (!_enabled) {
        _status = LocationStatus::Stopped;
        return;
    }
    // A repeated start keeps Running, so only the filter's distance changes.
    if (_status != LocationStatus::Running) _status = LocationStatus::Initializing;
    _offerPending();
}

void ScriptedLocation::feed(double latitude, double longitude, float accuracyMetres) {
    _pending.latitude = latitude;
    _pending.longitude = longitude;
    _pending.altitude = 0;
    _pending.horizontalAccuracy = accuracyMetres;
    _pending.timestamp = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    _hasPending = true;
    _offerPending();
}

// Switching back on does not resume: the status stays Stopped until the next start().
void ScriptedLocation::enabledByUser(bool enabled) {
    _enabled = enabled;
    if (!enabled) _status = LocationStatus::Stopped;
}

void ScriptedLocation::_offerPending() {
    // While stopped the slot keeps its fix, and a newer feed() overwrites it.
    if (!_hasPending || (_status != LocationStatus::Initializing && _status != LocationStatus::Running)) return;
    _filter.offer(_pending);
    _hasPending = false;
    _status = LocationStatus::Running;
}

}  // namespace services
