#include "services/device/Permissions.h"

#include "services/Services.h"
#include "services/device/linux/DesktopPermissions.h"

namespace services {

bool permissionMatches(const std::string& entry, const std::string& permission) {
    if (entry.empty()) return false;
    if (entry == permission) return true;
    const size_t dot = permission.rfind('.');
    return dot != std::string::npos && permission.compare(dot + 1, std::string::npos, entry) == 0;
}

Permissions& Services::permissions() {
    if (auto* p = bound<Permissions>()) return *p;
    bind<Permissions>(std::make_shared<DesktopPermissions>());
    return *bound<Permissions>();
}

}  // namespace services
