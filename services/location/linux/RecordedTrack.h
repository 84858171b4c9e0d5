#pragma once
// A recorded drive or walk: fixes with their time since the first one. Read from NMEA 0183 logs
// (what receivers print and gpsd records) or GPX files (what mapping apps export).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "services/location/LocationService.h"

namespace services {

struct TrackPoint {
    double offsetSeconds = 0;  // since the first point, never decreasing
    LocationFix fix;           // timestamp unused: replays stamp fixes when they hand them out
};

using RecordedTrack = std::vector<TrackPoint>;

// The standard allows 82 characters a sentence; receivers' own sentences run a little longer. A
// longer line is no sentence and is not even split into fields.
constexpr size_t NMEA_MAX_LINE_CHARS = 256;

// Fixes from GGA, RMC and GST sentences of any talker, one per reported time. Sentences with a
// wrong checksum or a time that is not digits, lines longer than a sentence can be and positions
// the receiver marked invalid are skipped. A dilution or error estimate that no receiver could
// mean (negative, or too big for a float) leaves the fix with the unknown accuracy.
RecordedTrack parseNmeaTrack(std::string_view text);
// Points of every track segment (and route, when there is no track), in file order.
RecordedTrack parseGpxTrack(std::string_view text, std::string& error);

// Reads the file and parses it by kind ("nmea" or "gpx"); empty, with the reason, when the file
// cannot be read (it is no regular file, or larger than a track can be) or holds no usable position.
RecordedTrack readRecordedTrack(const std::string& kind, const std::string& path, std::string& error);

}  // namespace services
