#include "services/location/UnavailableLocation.h"

#include "engine/core/Log.h"

namespace services {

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
