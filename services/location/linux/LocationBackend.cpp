/*
 * Turns the location setting into a service. The text is split at its first colon into a kind and
 * a rest, and the first branch that accepts both decides. A recorded track is read right here,
 * while the gpsd and serial services connect only in their start(). A value that no branch accepts
 * gives a service that carries the error message.
 */
#include "services/location/linux/LocationBackend.h"

#include <string_view>
#include <vector>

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

// Parts left out keep their defaults: "otherhost" uses port 2947, ":3000" is localhost at port
// 3000, and "[::1]:3000" is host ::1 at port 3000.
std::shared_ptr<LocationService> gpsd(std::string_view address) {
    std::string host = GpsdLocation::DEFAULT_HOST, port = GpsdLocation::DEFAULT_PORT;
    if (!address.empty()) {
        size_t colon;
        if (address.front() == '[') {  // [IPv6]:PORT
            size_t close = address.find(']');
            // Without a closing bracket the whole remainder is the host and the port stays the
            // default.
            if (close == std::string_view::npos) close = address.size();
            host = std::string(address.substr(1, close - 1));
            colon = address.find(':', close);
        } else {
            // With no colon this is npos, and the substr below then takes the whole address as
            // host.
            colon = address.rfind(':');
            host = std::string(address.substr(0, colon));
        }
        if (colon != std::string_view::npos) port = std::string(address.substr(colon + 1));
        if (host.empty()) host = GpsdLocation::DEFAULT_HOST;
        if (port.empty()) port = GpsdLocation::DEFAULT_PORT;
    }
    return std::make_shared<GpsdLocation>(host, port);
}

// Hands over functions that make the services, not the services themselves, so AutoLocation
// decides when each is created.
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
    // The check is needed because npos + 1 wraps to 0, which would make the rest the whole value.
    const std::string_view rest = colon == std::string_view::npos ? std::string_view{} : value.substr(colon + 1);
    // An empty setting means gpsd on its default host and port.
    if (kind.empty() || kind == "gpsd") return gpsd(rest);
    // Kinds that take no argument insist on an empty rest, so "auto:x" ends in the error below.
    if (kind == "auto" && rest.empty()) return automatic();
    if (kind == "geoclue" && rest.empty()) return std::make_shared<GeoClueLocation>();
    if (kind == "off" && rest.empty()) return std::make_shared<UnavailableLocation>(UnavailableLocation::switchedOff());
    if (kind == "fixed") return FixedLocation::fromSetting(rest);
    if ((kind == "nmea" || kind == "gpx") && !rest.empty()) {
        const std::string path(rest);
        if (kind == "nmea") {
            const TrackSourceCheck source = checkTrackSource("nmea", path);
            // Only a serial device without a problem is read live; anything else goes on to be
            // read as a recorded file.
            if (source.problem.empty() && source.kind == TrackSourceKind::SerialDevice)
                return std::make_shared<NmeaDeviceLocation>(path);
        }
        std::string problem;
        RecordedTrack track = readRecordedTrack(std::string(kind), std::string(rest), problem);
        // A track that could not be read still gives a service, which receives the empty track
        // together with the reason.
        return std::make_shared<TrackReplayLocation>(std::move(track), problem);
    }
    return std::make_shared<UnavailableLocation>(UnavailableLocation::misconfigured(
        "--location '" + setting +
        "' is none of auto, gpsd[:HOST:PORT], geoclue, nmea:FILE, gpx:FILE, fixed:LAT,LON[,ACCURACY], off"));
}

}  // namespace services
