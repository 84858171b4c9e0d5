// GPX 1.0/1.1 tracks to track points, and reading a recorded track from a file.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <pugixml.hpp>

#include "engine/core/TextNumbers.h"
#include "services/location/linux/RecordedTrack.h"
#include "services/location/linux/TrackSource.h"
#include "services/location/linux/ReceiverAccuracy.h"

namespace services {
namespace {

// Seconds between a point without a readable time and the one before it, so that a route with no
// times still replays as a movement.
constexpr double SPACING_WITHOUT_TIME_S = 1.0;

std::optional<double> number(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return engine::finiteDecimal(text);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before.
    y -= m <= 2;
    // An era is 400 years, after which the calendar repeats. Division truncates towards zero, so
    // negative years are shifted by 399 to round down.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 1 March as 0; 1 May gives (153 * 2 + 2) / 5 + 1 - 1 = 61, the
    // days of March and April.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 is the day number of 1970-01-01 in this count: year 1969
    // is era 4 with day 135080 in it, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// ISO 8601 date-time as GPX writes it: "2024-05-01T10:00:00Z", "...T10:00:00.250+02:00".
std::optional<double> isoSeconds(std::string_view s) {
    // The length check covers everything up to the seconds, so the fixed positions read below all
    // exist.
    if (s.size() < 19 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != ' ') || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    // Each field is digits and nothing else: a number in another form ("9e99", "-1") is no date,
    // and would overflow the day count.
    auto field = [&](size_t at, size_t len) -> std::optional<double> {
        const std::string_view digits = s.substr(at, len);
        if (digits.size() != len || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        return number(digits);
    };
    auto y = field(0, 4), mo = field(5, 2), d = field(8, 2), h = field(11, 2), mi = field(14, 2), sec = field(17, 2);
    if (!y || !mo || !d || !h || !mi || !sec || *mo < 1 || *mo > 12 || *d < 1 || *d > 31) return std::nullopt;
    double seconds = static_cast<double>(daysFromCivil(static_cast<long long>(*y), static_cast<unsigned>(*mo),
                                                       static_cast<unsigned>(*d))) *
                         86400 +
                     *h * 3600 + *mi * 60 + *sec;
    size_t at = 19;
    if (at < s.size() && s[at] == '.') {
        size_t end = at + 1;
        while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
        // The slice keeps its leading point, so ".250" adds a quarter of a second.
        if (auto fraction = number(s.substr(at, end - at))) seconds += *fraction;
        at = end;
    }
    if (at < s.size() && (s[at] == '+' || s[at] == '-') && s.size() >= at + 6) {
        auto oh = field(at + 1, 2), om = field(at + 4, 2);
        if (!oh || !om) return std::nullopt;
        const double offset = *oh * 3600 + *om * 60;
        // A zone ahead of UTC is subtracted: 10:00:00+02:00 becomes 08:00:00 UTC.
        seconds += s[at] == '+' ? -offset : offset;
    }
    return seconds;
}

// Appends the usable points of one segment or route in document order. firstTime is the clock time
// of offset zero and is shared between calls, so offsets run on across segments instead of
// starting again at each.
void appendPoints(const pugi::xml_node& parent, const char* pointName, RecordedTrack& track,
                  std::optional<double>& firstTime) {
    for (pugi::xml_node pt : parent.children(pointName)) {
        auto lat = number(pt.attribute("lat").value()), lon = number(pt.attribute("lon").value());
        // A skipped point leaves no trace: the next one is timed against the last point that was
        // kept.
        if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180) continue;
        TrackPoint point;
        point.fix.latitude = *lat;
        point.fix.longitude = *lon;
        if (auto ele = number(pt.child_value("ele"))) point.fix.altitude = *ele;
        // A dilution that is negative or too big for a float is none: the point has no accuracy
        // of its own and says the unknown one, as a point without <hdop> does.
        point.fix.horizontalAccuracy = receiver_accuracy::UNKNOWN_ACCURACY_M;
        if (auto hdop = number(pt.child_value("hdop")); hdop && *hdop >= 0) {
            const float metres = static_cast<float>(*hdop * receiver_accuracy::RANGE_ERROR_M);
            if (std::isfinite(metres)) point.fix.horizontalAccuracy = metres;
        }
        const double previous = track.empty() ? 0 : track.back().offsetSeconds;
        if (auto time = isoSeconds(pt.child_value("time"))) {
            // Points without a time may come first. After two of them, at offsets 0 and 1, a first
            // time T sets the origin to T - 2, so this point lands at offset 2 and not back at 0.
            if (!firstTime) firstTime = *time - (track.empty() ? 0 : previous + SPACING_WITHOUT_TIME_S);
            // A clock that steps back would replay out of order: hold the previous time instead.
            point.offsetSeconds = std::max(previous, *time - *firstTime);
        } else {
            point.offsetSeconds = track.empty() ? 0 : previous + SPACING_WITHOUT_TIME_S;
        }
        track.push_back(point);
    }
}

}  // namespace

// Returns an empty track and sets error on failure; on success error is left as it was.
RecordedTrack parseGpxTrack(std::string_view text, std::string& error) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        error = std::string("not valid XML: ") + parsed.description();
        return {};
    }
    pugi::xml_node gpx = doc.child("gpx");
    if (!gpx) {
        error = "no <gpx> element";
        return {};
    }
    RecordedTrack track;
    std::optional<double> firstTime;
    // All tracks and segments become one track, and a pause between timed segments stays in the
    // offsets.
    for (pugi::xml_node trk : gpx.children("trk"))
        for (pugi::xml_node seg : trk.children("trkseg")) appendPoints(seg, "trkpt", track, firstTime);
    // Routes count only when no track point was usable. firstTime is still unset then, since it is
    // only set for a point that is also appended.
    if (track.empty())
        for (pugi::xml_node rte : gpx.children("rte")) appendPoints(rte, "rtept", track, firstTime);
    if (track.empty()) error = "no track or route points with a position";
    return track;
}

// Any kind other than "gpx" is read as NMEA. An empty result comes with a reason in error.
RecordedTrack readRecordedTrack(const std::string& kind, const std::string& path, std::string& error) {
    std::string text;
    if (!readTrackFile(path, text, error)) return {};
    RecordedTrack track;
    if (kind == "gpx") {
        track = parseGpxTrack(text, error);
    } else {
        track = parseNmeaTrack(text);
        // The NMEA parser has no error output, so the reason is given here.
        if (track.empty()) error = "no valid position sentences";
    }
    // Only parse errors get the path put in front here; a failed read has already returned with
    // its own message.
    if (track.empty() && !error.empty()) error = path + ": " + error;
    return track;
}

}  // namespace services
