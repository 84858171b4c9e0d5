#pragma once
// The last fix the app received, kept in a small file of the data folder ("last-fix.json": the
// position with its time and accuracy) so that a start with no source at hand still has a
// position, known to be old. Written whole and durably: a crash leaves the old fix or the new.
#include <optional>
#include <string>

#include "services/location/LocationService.h"

namespace services {

class StoredFix {
public:
    static constexpr const char* FILE_NAME = "last-fix.json";

    // The fix in the file; nullopt, with the reason in problem, when there is none or it is unusable
    // (a missing file is no problem: problem stays empty).
    static std::optional<LocationFix> read(const std::string& path, std::string& problem);
    // False, with the reason, when the file could not be written.
    static bool write(const std::string& path, const LocationFix& fix, std::string& error);
};

}  // namespace services
