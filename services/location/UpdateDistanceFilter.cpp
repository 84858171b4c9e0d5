/*
 * Compares each offered fix with the last one taken, not the last one offered, so small steps add
 * up until they pass.
 */
#include "services/location/UpdateDistanceFilter.h"

#include "services/location/GeoDistance.h"

namespace services {

bool UpdateDistanceFilter::offer(const LocationFix& fix) {
    if (_hasFix && _distance > 0 &&
        distanceMetres(_current.latitude, _current.longitude, fix.latitude, fix.longitude) < _distance)
        return false;
    _current = fix;
    _hasFix = true;
    return true;
}

}  // namespace services
