/*
 * Gives the statuses printable names and hands out the bound location service, or a switched-off
 * one while none is bound.
 */
#include "services/location/LocationService.h"

#include "engine/core/EnumNames.h"
#include "services/Services.h"
#include "services/location/UnavailableLocation.h"

ENGINE_ENUM_NAMES(services::LocationStatus, Stopped, Initializing, Running, Failed);

namespace services {

const char* toString(LocationStatus status) { return engine::enumNameOr(status, "Unknown"); }

LocationService& Services::location() {
    return boundOrNeutral<LocationService, UnavailableLocation>("location service; it answers as switched off", 0,
                                                                UnavailableLocation::switchedOff());
}

}  // namespace services
