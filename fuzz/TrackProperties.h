#pragma once
// What every recorded track must be, whatever the file held: positions on the globe, accuracies
// that are not negative (or unknown), finite altitudes, times that never go back.
#include <cmath>
#include <cstdlib>

#include "services/location/linux/RecordedTrack.h"

inline void checkTrack(const services::RecordedTrack& track) {
    double last = 0;
    for (const auto& point : track) {
        const auto& fix = point.fix;
        if (!(fix.latitude >= -90 && fix.latitude <= 90)) std::abort();
        if (!(fix.longitude >= -180 && fix.longitude <= 180)) std::abort();
        if (std::isnan(fix.horizontalAccuracy) || fix.horizontalAccuracy < 0) std::abort();
        if (!std::isfinite(fix.altitude)) std::abort();
        if (!std::isfinite(point.offsetSeconds) || point.offsetSeconds < last) std::abort();
        last = point.offsetSeconds;
    }
}
