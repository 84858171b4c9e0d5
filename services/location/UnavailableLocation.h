#pragma once
// No position at all: the user switched location off (--location off), or the configured source
// is unusable, in which case every start fails with the reason in the log. A device whose
// location service nobody bound behaves as switched off.
#include <string>

#include "services/location/LocationService.h"

namespace services {

class UnavailableLocation : public LocationService {
public:
    static UnavailableLocation switchedOff() { return UnavailableLocation(false, ""); }
    static UnavailableLocation misconfigured(std::string reason) {
        return UnavailableLocation(true, std::move(reason));
    }

    bool isEnabledByUser() const override { return _enabledByUser; }
    void start(float desiredAccuracyMetres, float updateDistanceMetres) override;
    void stop() override { _status = LocationStatus::Stopped; }
    LocationStatus status() const override { return _status; }
    LocationFix lastFix() const override { return {}; }

private:
    UnavailableLocation(bool enabledByUser, std::string reason)
        : _enabledByUser(enabledByUser), _reason(std::move(reason)) {}
    bool _enabledByUser;
    std::string _reason;
    LocationStatus _status = LocationStatus::Stopped;
};

}  // namespace services
