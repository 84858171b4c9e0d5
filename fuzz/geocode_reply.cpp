// The geocoding reply handler. Properties: it never throws; a name it finds is made only of the
// reply's texts (no longer than the reply), and a failure always says why.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "world/LocationManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::enabled(false);
    const std::string answer(reinterpret_cast<const char*>(data), size);
    std::string name, why;
    const bool found = LocationManager::placeNameFromAnswer(answer, name, why);
    if (found && name.size() > answer.size()) std::abort();
    if (!found && why.empty()) std::abort();
    return 0;
}
