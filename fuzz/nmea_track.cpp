// The NMEA 0183 reader: every fix it makes is on the globe with a non-negative accuracy.
#include <cstdint>
#include <string_view>

#include "engine/core/Log.h"
#include "fuzz/TrackProperties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::enabled(false);
    checkTrack(services::parseNmeaTrack(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
