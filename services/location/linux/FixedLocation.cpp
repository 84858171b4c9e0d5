/*
 * Parses the setting into one fix and reports that fix as running from start() on. Text that
 * cannot be used still yields a service, one whose start fails and logs the reason, so the caller
 * needs no error path.
 */
#include "services/location/linux/FixedLocation.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TextNumbers.h"

namespace services {
namespace {

constexpr float FIXED_ACCURACY_M = 5.0f;

}  // namespace

std::shared_ptr<LocationService> FixedLocation::fromSetting(std::string_view args) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        size_t comma = args.find(',', start);
        // Empty parts are kept, so "1,2," counts as three parts rather than two.
        parts.push_back(args.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    auto bad = [&] {
        return std::make_shared<UnavailableLocation>(UnavailableLocation::misconfigured(
            "--location fixed needs LAT,LON[,ACCURACY] in degrees and metres, not '" + std::string(args) + "'"));
    };
    if (parts.size() < 2 || parts.size() > 3) return bad();
    auto lat = engine::finiteDecimal(parts[0]), lon = engine::finiteDecimal(parts[1]);
    auto accuracy = parts.size() == 3 ? engine::finiteDecimal(parts[2]) : std::optional<double>(FIXED_ACCURACY_M);
    // The limits themselves are allowed: latitude 90, longitude -180 and accuracy 0 pass, latitude
    // 90.1 does not.
    if (!lat || !lon || !accuracy || std::fabs(*lat) > 90 || std::fabs(*lon) > 180 || *accuracy < 0) return bad();
    LocationFix fix;
    fix.latitude = *lat;
    fix.longitude = *lon;
    fix.horizontalAccuracy = static_cast<float>(*accuracy);
    return std::make_shared<FixedLocation>(fix);
}


void FixedLocation::start(float, float) {
    // Only the first start sets the time; a restart keeps it, so comparing timestamps does not
    // show a new fix.
    if (!_started) {
        _fix.timestamp = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        _started = true;
    }
    _status = LocationStatus::Running;
}

}  // namespace services
