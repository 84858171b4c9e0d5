#pragma once
// Holds the fix that was handed out and lets a new one through only once it is far enough away,
// as a phone's location service does with its update distance.
#include "services/location/LocationService.h"

namespace services {

class UpdateDistanceFilter {
public:
    void distance(float metres) { _distance = metres; }
    float distance() const { return _distance; }
    // True when the fix was taken (the first one always is).
    bool offer(const LocationFix& fix);
    const LocationFix& current() const { return _current; }
    bool hasFix() const { return _hasFix; }

private:
    LocationFix _current;
    float _distance = 0;
    bool _hasFix = false;
};

}  // namespace services
