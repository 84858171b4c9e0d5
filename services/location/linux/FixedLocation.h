#pragma once
// A position that never changes (--location fixed:LAT,LON[,ACCURACY]): a desk with no receiver.
#include <memory>
#include <string>
#include <string_view>

#include "services/location/LocationService.h"
#include "services/location/UnavailableLocation.h"

namespace services {

class FixedLocation : public LocationService {
public:
    explicit FixedLocation(LocationFix fix) : _fix(fix) {}
    // From the setting's text after "fixed:": LAT,LON[,ACCURACY] in degrees and metres; a source
    // that says what is wrong with the text when it is not that.
    static std::shared_ptr<LocationService> fromSetting(std::string_view args);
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

}  // namespace services
