#pragma once
// The desktop's browser through xdg-open, started with posix_spawnp and the address as its one
// argument: no shell ever sees the address. The child is reaped in the background.
#include "services/device/Browser.h"

namespace services {

class XdgOpenBrowser : public Browser {
public:
    bool openUrl(const std::string& url) override;
};

}  // namespace services
