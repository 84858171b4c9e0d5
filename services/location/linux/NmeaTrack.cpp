// NMEA 0183 sentences to track points. A receiver reports one position per epoch over several
// sentences (GGA: position, quality, dilution, altitude; RMC: position and validity; GST: error
// estimates), all carrying the same UTC time, so sentences are merged per time field.
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/TextNumbers.h"
#include "services/location/linux/RecordedTrack.h"
#include "services/location/linux/ReceiverAccuracy.h"

namespace services {
namespace {

std::vector<std::string_view> splitFields(std::string_view body) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        size_t comma = body.find(',', start);
        fields.push_back(body.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

// "ddmm.mmmm" / "dddmm.mmmm" with a hemisphere letter.
std::optional<double> coordinate(std::string_view text, std::string_view hemisphere, double limit) {
    auto raw = engine::finiteDecimal(text);
    if (!raw || *raw < 0 || hemisphere.size() != 1) return std::nullopt;
    const double degrees = std::floor(*raw / 100);
    const double minutes = *raw - degrees * 100;
    if (minutes >= 60) return std::nullopt;
    double value = degrees + minutes / 60;
    const char h = hemisphere[0];
    if (h == 'S' || h == 'W') value = -value;
    else if (h != 'N' && h != 'E') return std::nullopt;
    if (std::fabs(value) > limit) return std::nullopt;
    return value;
}

bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Seconds since midnight from "hhmmss[.ss]": digits only, so no sign or exponent can move a
// fix to another time.
std::optional<double> timeOfDay(std::string_view text) {
    if (text.size() < 6 || !allDigits(text.substr(0, 6))) return std::nullopt;
    if (text.size() > 6 && (text[6] != '.' || (text.size() > 7 && !allDigits(text.substr(7))))) return std::nullopt;
    auto h = engine::finiteDecimal(text.substr(0, 2)), m = engine::finiteDecimal(text.substr(2, 2)),
         s = engine::finiteDecimal(text.substr(4));
    if (!h || !m || !s || *h >= 24 || *m >= 60 || *s >= 61) return std::nullopt;
    return *h * 3600 + *m * 60 + *s;
}

bool checksumMatches(std::string_view sentence, std::string_view& body) {
    // sentence starts after '$'; "*hh" is optional in the standard, but when present it must hold.
    size_t star = sentence.rfind('*');
    if (star == std::string_view::npos) {
        body = sentence;
        return true;
    }
    body = sentence.substr(0, star);
    std::string_view given = sentence.substr(star + 1);
    if (given.size() < 2) return false;
    unsigned expected = 0;
    auto [end, ec] = std::from_chars(given.data(), given.data() + 2, expected, 16);
    if (ec != std::errc() || end != given.data() + 2) return false;
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    return sum == expected;
}

struct Epoch {
    std::string time;
    double seconds = 0;
    std::optional<double> latitude, longitude, altitude, hdop, errorLat, errorLon;
    bool invalid = false;
};

class Assembler {
public:
    void sentence(std::string_view type, const std::vector<std::string_view>& f) {
        if (type == "GGA" && f.size() >= 10) {
            Epoch& e = epoch(f[1]);
            if (!e.time.size()) return;
            if (f[6].empty() || f[6] == "0") e.invalid = true;
            position(e, f[2], f[3], f[4], f[5]);
            if (auto hdop = engine::finiteDecimal(f[8])) e.hdop = hdop;
            if (auto alt = engine::finiteDecimal(f[9])) e.altitude = alt;
        } else if (type == "RMC" && f.size() >= 7) {
            Epoch& e = epoch(f[1]);
            if (!e.time.size()) return;
            if (f[2] != "A") e.invalid = true;
            position(e, f[3], f[4], f[5], f[6]);
        } else if (type == "GST" && f.size() >= 8) {
            Epoch& e = epoch(f[1]);
            if (!e.time.size()) return;
            e.errorLat = engine::finiteDecimal(f[6]);
            e.errorLon = engine::finiteDecimal(f[7]);
        }
    }

    RecordedTrack finish() {
        flush();
        return std::move(_track);
    }

private:
    Epoch& epoch(std::string_view time) {
        if (time != _current.time) {
            flush();
            _current = Epoch{};
            if (auto seconds = timeOfDay(time)) {
                _current.time = std::string(time);
                _current.seconds = *seconds;
            }
        }
        return _current;
    }

    static void position(Epoch& e, std::string_view lat, std::string_view ns, std::string_view lon,
                         std::string_view ew) {
        auto la = coordinate(lat, ns, 90), lo = coordinate(lon, ew, 180);
        if (la && lo) {
            e.latitude = la;
            e.longitude = lo;
        }
    }

    void flush() {
        const Epoch& e = _current;
        if (e.time.empty() || e.invalid || !e.latitude || !e.longitude) return;
        TrackPoint point;
        point.fix.latitude = *e.latitude;
        point.fix.longitude = *e.longitude;
        if (e.altitude) point.fix.altitude = *e.altitude;
        else if (!_track.empty()) point.fix.altitude = _track.back().fix.altitude;
        // An estimate that is negative or beyond any float is none: the fix then has no
        // accuracy of its own and says the unknown one, as for a sentence without the field.
        const auto metres = [](double value) {
            const float m = static_cast<float>(value);
            return std::isfinite(m) && m >= 0 ? std::optional<float>(m) : std::nullopt;
        };
        std::optional<float> accuracy;
        if (e.errorLat && e.errorLon && *e.errorLat >= 0 && *e.errorLon >= 0)
            accuracy = metres(std::hypot(*e.errorLat, *e.errorLon));
        if (!accuracy && e.hdop) accuracy = metres(*e.hdop * receiver_accuracy::RANGE_ERROR_M);
        point.fix.horizontalAccuracy = accuracy.value_or(receiver_accuracy::UNKNOWN_ACCURACY_M);
        // Times are of the day only: a time earlier than the previous one is the next day.
        double seconds = e.seconds + _dayOffset;
        if (_haveLast && seconds < _lastSeconds) {
            _dayOffset += 86400;
            seconds += 86400;
        }
        if (!_haveLast) _firstSeconds = seconds;
        _lastSeconds = seconds;
        _haveLast = true;
        point.offsetSeconds = seconds - _firstSeconds;
        _track.push_back(point);
    }

    Epoch _current;
    RecordedTrack _track;
    double _dayOffset = 0, _lastSeconds = 0, _firstSeconds = 0;
    bool _haveLast = false;
};

}  // namespace

RecordedTrack parseNmeaTrack(std::string_view text) {
    Assembler assembler;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        if (line.size() > NMEA_MAX_LINE_CHARS) continue;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        size_t dollar = line.find('$');
        if (dollar == std::string_view::npos) continue;
        std::string_view body;
        if (!checksumMatches(line.substr(dollar + 1), body)) continue;
        auto fields = splitFields(body);
        if (fields[0].size() != 5) continue;  // talker (2) + type (3), e.g. GPGGA, GNRMC
        assembler.sentence(fields[0].substr(2), fields);
    }
    return assembler.finish();
}

}  // namespace services
