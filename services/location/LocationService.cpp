#include "services/location/LocationService.h"

#include "engine/core/EnumNames.h"
#include "engine/core/Settings.h"
#include "services/Services.h"
#include "services/location/linux/LocationBackend.h"

ENGINE_ENUM_NAMES(services::LocationStatus, Stopped, Initializing, Running, Failed);

namespace services {

const char* toString(LocationStatus status) { return engine::enumNameOr(status, "Unknown"); }

LocationService& Services::location() {
    if (auto* service = bound<LocationService>()) return *service;
    bind<LocationService>(makeLocationBackend(engine::Settings::get("location", "gpsd")));
    return *bound<LocationService>();
}

}  // namespace services
