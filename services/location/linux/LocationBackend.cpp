#include "services/location/linux/LocationBackend.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/TextNumbers.h"
#include "engine/storage/DataFolders.h"
#include "services/location/linux/AutoLocation.h"
#include "services/location/linux/FixedLocation.h"
#include "services/location/linux/GeoClueLocation.h"
#include "services/location/linux/GpsdLocation.h"
#include "services/location/linux/NmeaDeviceLocation.h"
#include "services/location/linux/StoredFix.h"
#include "services/location/linux/TrackReplayLocation.h"
#include "services/location/linux/TrackSource.h"

namespace services {
namespace {

constexpr float FIXED_ACCURACY_M = 5.0f;

std::shared_ptr<LocationService> fixed(std::string_view args) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        size_t comma = args.find(',', start);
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
    if (!lat || !lon || !accuracy || std::fabs(*lat) > 90 || std::fabs(*lon) > 180 || *accuracy < 0) return bad();
    LocationFix fix;
    fix.latitude = *lat;
    fix.longitude = *lon;
    fix.horizontalAccuracy = static_cast<float>(*accuracy);
    return std::make_shared<FixedLocation>(fix);
}

std::shared_ptr<LocationService> gpsd(std::string_view address) {
    std::string host = GpsdLocation::DEFAULT_HOST, port = GpsdLocation::DEFAULT_PORT;
    if (!address.empty()) {
        size_t colon;
        if (address.front() == '[') {  // [IPv6]:PORT
            size_t close = address.find(']');
            if (close == std::string_view::npos) close = address.size();
            host = std::string(address.substr(1, close - 1));
            colon = address.find(':', close);
        } else {
            colon = address.rfind(':');
            host = std::string(address.substr(0, colon));
        }
        if (colon != std::string_view::npos) port = std::string(address.substr(colon + 1));
        if (host.empty()) host = GpsdLocation::DEFAULT_HOST;
        if (port.empty()) port = GpsdLocation::DEFAULT_PORT;
    }
    return std::make_shared<GpsdLocation>(host, port);
}

std::shared_ptr<LocationService> automatic() {
    std::vector<AutoLocation::Source> sources = {
        {"gpsd", [] { return gpsd({}); }},
        {"GeoClue2", [] { return std::make_shared<GeoClueLocation>(); }},
    };
    return std::make_shared<AutoLocation>(
        std::move(sources), engine::DataFolders::join(engine::DataFolders::persistent(), StoredFix::FILE_NAME));
}

}  // namespace

std::shared_ptr<LocationService> makeLocationBackend(const std::string& setting) {
    std::string_view value = setting;
    const size_t colon = value.find(':');
    const std::string_view kind = value.substr(0, colon);
    const std::string_view rest = colon == std::string_view::npos ? std::string_view{} : value.substr(colon + 1);
    if (kind.empty() || kind == "gpsd") return gpsd(rest);
    if (kind == "auto" && rest.empty()) return automatic();
    if (kind == "geoclue" && rest.empty()) return std::make_shared<GeoClueLocation>();
    if (kind == "off" && rest.empty()) return std::make_shared<UnavailableLocation>(UnavailableLocation::switchedOff());
    if (kind == "fixed") return fixed(rest);
    if ((kind == "nmea" || kind == "gpx") && !rest.empty()) {
        const std::string path(rest);
        if (kind == "nmea") {
            const TrackSourceCheck source = checkTrackSource("nmea", path);
            if (source.problem.empty() && source.kind == TrackSourceKind::SerialDevice)
                return std::make_shared<NmeaDeviceLocation>(path);
        }
        std::string problem;
        RecordedTrack track = readRecordedTrack(std::string(kind), std::string(rest), problem);
        return std::make_shared<TrackReplayLocation>(std::move(track), problem);
    }
    return std::make_shared<UnavailableLocation>(UnavailableLocation::misconfigured(
        "--location '" + setting +
        "' is none of auto, gpsd[:HOST:PORT], geoclue, nmea:FILE, gpx:FILE, fixed:LAT,LON[,ACCURACY], off"));
}

}  // namespace services
