#pragma once
// A position that never changes (--location fixed:LAT,LON[,ACCURACY]): a desk with no receiver.
#include <string>

#include "services/location/LocationService.h"

namespace services {

class FixedLocation : public LocationService {
public:
    explicit FixedLocation(LocationFix fix) : _fix(fix) {}
    bool isEnabledByUser() const override { return true; }
    void start(float desiredAccuracyMetres, float updateDistanceMetres) override;
    void stop() override { _status = LocationStatus::Stopped; }
    LocationStatus status() const override { return _status; }
    LocationFix lastFix() const override { return _started ? _fix : LocationFix{}; }

private:
    LocationFix _fix;
    LocationStatus _status = LocationStatus::Stopped;
    bool _started = false;
};

// No position at all: the user switched location off (--location off), or the setting names no
// usable source, in which case every start fails with the reason in the log.
class UnavailableLocation : public LocationService {
public:
    static UnavailableLocation switchedOff() { return UnavailableLocation(false, ""); }
    static UnavailableLocation misconfigured(std::string reason) { return UnavailableLocation(true, std::move(reason)); }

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
