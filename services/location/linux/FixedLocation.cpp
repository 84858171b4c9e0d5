#include "services/location/linux/FixedLocation.h"

#include <chrono>

#include "engine/core/Log.h"

namespace services {

void FixedLocation::start(float, float) {
    if (!_started) {
        _fix.timestamp = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        _started = true;
    }
    _status = LocationStatus::Running;
}

void UnavailableLocation::start(float, float) {
    if (!_enabledByUser) {
        // A phone with location switched off never leaves the stopped state either.
        _status = LocationStatus::Stopped;
        return;
    }
    engine::Log::error("Location unavailable: " + _reason);
    _status = LocationStatus::Failed;
}

}  // namespace services
