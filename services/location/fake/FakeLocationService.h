#pragma once
// A location service that tests drive: they decide what start() leads to, move the device and
// read back how the service was started. Fixes pass the update distance as on a device.
#include "services/location/LocationService.h"
#include "services/location/UpdateDistanceFilter.h"

namespace services {

class FakeLocationService : public LocationService {
public:
    // Script.
    bool enabledByUser = true;
    LocationStatus statusAfterStart = LocationStatus::Running;
    bool sourceMissing = false;  // what noSource() says
    void setStatus(LocationStatus status) { _status = status; }
    // The device is now here; the fix moves on if it is far enough from the last one.
    void moveTo(double latitude, double longitude, float accuracy = 5, double altitude = 0, double timestamp = 0);

    // Observations.
    int startCount = 0;
    int stopCount = 0;
    float desiredAccuracy = 0;
    float updateDistance = 0;

    bool isEnabledByUser() const override { return enabledByUser; }
    void start(float desiredAccuracyMetres, float updateDistanceMetres) override;
    void stop() override;
    LocationStatus status() const override { return _status; }
    LocationFix lastFix() const override { return _filter.current(); }
    bool noSource() const override { return sourceMissing; }

private:
    LocationStatus _status = LocationStatus::Stopped;
    UpdateDistanceFilter _filter;
};

}  // namespace services
