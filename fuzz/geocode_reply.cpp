// The geocoding reply handler. Properties: it never throws; a name it finds is made only of the
// reply's texts, and a failure always says why. One feature's id may name several kinds
// ("placeregion.9"), so its text can stand in the name up to three times, joined by ", ".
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
    if (found && name.size() > 3 * answer.size() + 4) std::abort();
    if (!found && why.empty()) std::abort();
    return 0;
}
