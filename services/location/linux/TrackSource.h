#pragma once
// What a --location nmea:PATH or gpx:PATH names, found without waiting on it: the open never
// blocks (a FIFO with no writer would hold it for good) and the file is looked at by its open
// descriptor. A recorded track is a regular file of at most MAX_TRACK_BYTES, read whole; an NMEA
// source may also be a serial receiver (a terminal device such as /dev/ttyUSB0), read line by line
// as it talks. Anything else (a folder, a FIFO, /dev/zero, a socket) is refused.
#include <cstdint>
#include <string>

namespace services {

// A day of fixes every second is a few tens of megabytes of NMEA; beyond this is no track.
constexpr std::uintmax_t MAX_TRACK_BYTES = 64u << 20;

enum class TrackSourceKind { RecordedFile, SerialDevice };

struct TrackSourceCheck {
    TrackSourceKind kind = TrackSourceKind::RecordedFile;
    std::string problem;  // empty when the path can be read as kind
};

// kind is "nmea" or "gpx"; the problem reads on from the path: "names /dev/zero, which is ...".
TrackSourceCheck checkTrackSource(const std::string& kind, const std::string& path);

// The whole of a regular file of at most MAX_TRACK_BYTES; false, with the reason, for anything else.
bool readTrackFile(const std::string& path, std::string& text, std::string& error);

}  // namespace services
