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

}  // namespace services
