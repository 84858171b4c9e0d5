#pragma once
// Fixes from the browser's Geolocation API (a watch with high accuracy). The page answers on its
// main thread between frames, so status and fix change only there. Initialising lasts until the
// first fix; the user's refusal is a failure and switches location off as far as the app can tell
// (the browser asks no more once refused); a position the device cannot find is a failure that a
// later fix of the same watch ends; a timeout keeps waiting.
#include "services/location/LocationService.h"
#include "services/location/UpdateDistanceFilter.h"

namespace services {

class BrowserLocation : public LocationService {
public:
    // The Geolocation API's error codes.
    static constexpr int PERMISSION_DENIED = 1, POSITION_UNAVAILABLE = 2, TIMEOUT = 3;

    BrowserLocation();
    ~BrowserLocation() override;
    BrowserLocation(const BrowserLocation&) = delete;
    BrowserLocation& operator=(const BrowserLocation&) = delete;

    bool isEnabledByUser() const override { return !_refused; }
    void start(float desiredAccuracyMetres, float updateDistanceMetres) override;
    void stop() override;
    LocationStatus status() const override { return _status; }
    LocationFix lastFix() const override { return _filter.current(); }
    // True when the page has no Geolocation API at all (an insecure origin, a browser without it).
    bool noSource() const override { return _noApi; }

    // From the page: a position of the watch, or its error.
    void positioned(unsigned watch, const LocationFix& fix);
    void failed(unsigned watch, int code);
    // From the page: the permission as it stands and as the user changes it (1 granted, 0 the
    // browser asks, -1 refused).
    void permission(int state);

private:
    LocationStatus _status = LocationStatus::Stopped;
    UpdateDistanceFilter _filter;
    unsigned _watch = 0;  // the page's watch; 0 while none; answers of an older one are dropped
    bool _refused = false;
    bool _noApi = false;
};

}  // namespace services
