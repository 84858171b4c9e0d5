#pragma once
// A desktop grants every permission, except those it was told to refuse (--deny, which may be
// given several times; the names come comma-separated) so that the refusal paths can be tried.
#include "services/device/Permissions.h"

namespace services {

class DesktopPermissions : public Permissions {
public:
    // denied: permission names (full, or their last dot-separated part) separated by commas.
    explicit DesktopPermissions(std::string denied = {}) : _denied(std::move(denied)) {}

    bool hasPermission(const std::string& permission) const override;
    void requestPermission(const std::string& permission, Answer answered = {}) override;

private:
    std::string _denied;
};

}  // namespace services
