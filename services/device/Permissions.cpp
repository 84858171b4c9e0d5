/*
 * Matches permission names in full or short form, and backs the permissions accessor with a type
 * that refuses.
 */
#include "services/device/Permissions.h"

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"
#include "services/Services.h"

namespace services {

bool permissionMatches(const std::string& entry, const std::string& permission) {
    // Without this, an empty entry would match a name ending in a dot.
    if (entry.empty()) return false;
    if (entry == permission) return true;
    const size_t dot = permission.rfind('.');
    // For "android.permission.RECORD_AUDIO", "RECORD_AUDIO" matches but "permission.RECORD_AUDIO"
    // does not.
    return dot != std::string::npos && permission.compare(dot + 1, std::string::npos, entry) == 0;
}

void NoPermissions::requestPermission(const std::string& permission, Answer answered) {
    engine::Log::info("Permission " + engine::quoteForLog(permission) + " refused");
    // Posted, so the callback never runs inside the caller's own request.
    if (answered) engine::MainThread::post([answered = std::move(answered)] { answered(false); });
}

Permissions& Services::permissions() {
    return boundOrNeutral<Permissions, NoPermissions>("permissions; every permission is refused", 0);
}

}  // namespace services
