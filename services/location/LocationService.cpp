#include "services/location/LocationService.h"

#include "engine/core/Settings.h"
#include "services/Services.h"
#include "services/location/linux/LocationBackend.h"

namespace services {

const char* toString(LocationStatus status) {
    switch (status) {
        case LocationStatus::Stopped: return "Stopped";
        case LocationStatus::Initializing: return "Initializing";
        case LocationStatus::Running: return "Running";
        case LocationStatus::Failed: return "Failed";
    }
    return "Unknown";
}

LocationService& Services::location() {
    if (auto* service = bound<LocationService>()) return *service;
    bind<LocationService>(makeLocationBackend(engine::Settings::get("location", "gpsd")));
    return *bound<LocationService>();
}

}  // namespace services
