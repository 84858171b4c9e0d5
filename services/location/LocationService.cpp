#include "services/location/LocationService.h"

#include "services/Services.h"
#include "services/location/UnavailableLocation.h"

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
    return boundOrNeutral<LocationService, UnavailableLocation>("location service; it answers as switched off", 0,
                                                                UnavailableLocation::switchedOff());
}

}  // namespace services
