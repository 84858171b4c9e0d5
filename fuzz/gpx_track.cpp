// The GPX reader: every fix it makes is on the globe with a non-negative accuracy, and a track
// with no point says why.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "fuzz/TrackProperties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::enabled(false);
    std::string error;
    const auto track = services::parseGpxTrack(std::string_view(reinterpret_cast<const char*>(data), size), error);
    checkTrack(track);
    return 0;
}
