#pragma once
// NMEA 0183 sentences written for tests: a walk as GGA + RMC pairs, one pair per second.
#include <cmath>
#include <cstdio>
#include <string>

namespace testing_support {

inline std::string nmeaSentence(const std::string& body) {
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

inline std::string nmeaLatitude(double lat) {
    char out[32];
    const double a = std::fabs(lat);
    const int d = static_cast<int>(a);
    std::snprintf(out, sizeof out, "%02d%07.4f,%c", d, (a - d) * 60, lat < 0 ? 'S' : 'N');
    return out;
}

inline std::string nmeaLongitude(double lon) {
    char out[32];
    const double a = std::fabs(lon);
    const int d = static_cast<int>(a);
    std::snprintf(out, sizeof out, "%03d%07.4f,%c", d, (a - d) * 60, lon < 0 ? 'W' : 'E');
    return out;
}

inline std::string nmeaTime(int secondsOfDay) {
    char out[16];
    std::snprintf(out, sizeof out, "%02d%02d%02d.00", secondsOfDay / 3600 % 24, secondsOfDay / 60 % 60,
                  secondsOfDay % 60);
    return out;
}

// One fix: GPRMC then GPGGA with the given dilution and altitude.
inline std::string nmeaFix(int secondsOfDay, double lat, double lon, double hdop = 0.9, double altitude = 10.0) {
    const std::string t = nmeaTime(secondsOfDay), pos = nmeaLatitude(lat) + "," + nmeaLongitude(lon);
    char gga[160];
    std::snprintf(gga, sizeof gga, "GPGGA,%s,%s,1,08,%.1f,%.1f,M,47.0,M,,", t.c_str(), pos.c_str(), hdop, altitude);
    return nmeaSentence("GPRMC," + t + ",A," + pos + ",0.0,0.0,010124,,,A") + nmeaSentence(gga);
}

// A walk due north from (lat, lon): count fixes, stepMetres apart, one a second from 12:00:00.
inline std::string nmeaWalkNorth(double lat, double lon, int count, double stepMetres) {
    std::string log;
    const double stepDegrees = stepMetres / 111195.0;
    for (int i = 0; i < count; ++i) log += nmeaFix(12 * 3600 + i, lat + i * stepDegrees, lon);
    return log;
}

}  // namespace testing_support
