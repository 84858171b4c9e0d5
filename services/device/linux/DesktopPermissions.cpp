/*
 * Grants whatever the comma-separated refusal list does not name. The list is parsed again on each
 * query, and requests use the same check.
 */
#include "services/device/linux/DesktopPermissions.h"

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"

namespace services {

bool DesktopPermissions::hasPermission(const std::string& permission) const {
    const std::string& denied = _denied;
    size_t start = 0;
    // With "CAMERA, RECORD_AUDIO" start goes 0, 7, 21 and the loop ends past size 20. An empty
    // list gives one empty entry, which matches nothing.
    while (start <= denied.size()) {
        size_t comma = denied.find(',', start);
        if (comma == std::string::npos) comma = denied.size();
        std::string entry = denied.substr(start, comma - start);
        while (!entry.empty() && entry.front() == ' ') entry.erase(entry.begin());
        while (!entry.empty() && entry.back() == ' ') entry.pop_back();
        if (permissionMatches(entry, permission)) return false;
        start = comma + 1;
    }
    return true;
}

void DesktopPermissions::requestPermission(const std::string& permission, Answer answered) {
    const bool granted = hasPermission(permission);
    engine::Log::info("Permission " + engine::quoteForLog(permission) + (granted ? " granted" : " refused"));
    // The answer is settled at the request and only delivered later.
    if (answered) engine::MainThread::post([answered = std::move(answered), granted] { answered(granted); });
}

}  // namespace services
