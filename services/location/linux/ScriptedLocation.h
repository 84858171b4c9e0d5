#pragma once
// A position that a scripted session moves (--location scripted): fixes arrive when the script
// says so, and the user's location switch is the script's too. Like a receiver, it hands out
// nothing until it has been started and given a fix, and a fix closer than the update distance
// to the last one handed out does not move it on.
#include "services/location/LocationService.h"
#include "services/location/UpdateDistanceFilter.h"

namespace services {

class ScriptedLocation : public LocationService {
public:
    bool isEnabledByUser() const override { return _enabled; }
    // Switched off, it stays stopped, as a phone's service does. Running, it waits for the
    // script's first fix (Initializing).
    void start(float desiredAccuracyMetres, float updateDistanceMetres) override;
    void stop() override { _status = LocationStatus::Stopped; }
    LocationStatus status() const override { return _status; }
    LocationFix lastFix() const override { return _filter.hasFix() ? _filter.current() : LocationFix{}; }

    // The script's side. A fix given while the service is not running is kept and handed out
    // when it starts, as a receiver that already knows its position would.
    void feed(double latitude, double longitude, float accuracyMetres);
    // Switching off stops a running service.
    void enabledByUser(bool enabled);

private:
    void _offerPending();

    bool _enabled = true;
    bool _hasPending = false;
    LocationFix _pending{};
    UpdateDistanceFilter _filter;
    LocationStatus _status = LocationStatus::Stopped;
};

}  // namespace services
