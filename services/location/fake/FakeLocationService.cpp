/*
 * Plays a device for tests: moveTo() sends a position through the update distance, while start()
 * and stop() count their calls and set the status.
 */
#include "services/location/fake/FakeLocationService.h"

namespace services {

void FakeLocationService::moveTo(double latitude, double longitude, float accuracy, double altitude, double timestamp) {
    LocationFix fix;
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.horizontalAccuracy = accuracy;
    fix.altitude = altitude;
    fix.timestamp = timestamp;
    _filter.offer(fix);
}

void FakeLocationService::start(float desiredAccuracyMetres, float updateDistanceMetres) {
    ++startCount;
    desiredAccuracy = desiredAccuracyMetres;
    updateDistance = updateDistanceMetres;
    _filter.distance(updateDistanceMetres);
    // With the user switch off, the call is still counted and its values recorded.
    if (enabledByUser) _status = statusAfterStart;
}

void FakeLocationService::stop() {
    ++stopCount;
    _status = LocationStatus::Stopped;
}

}  // namespace services
