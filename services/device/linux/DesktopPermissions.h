#pragma once
// A desktop grants every permission, except those named by the "deny" setting (--deny, which may
// be given several times; the values collect comma-separated) so that the refusal paths can be
// tried. The setting is read on every query.
#include "services/device/Permissions.h"

namespace services {

class DesktopPermissions : public Permissions {
public:
    bool hasPermission(const std::string& permission) const override;
    void requestPermission(const std::string& permission, Answer answered = {}) override;
};

}  // namespace services
