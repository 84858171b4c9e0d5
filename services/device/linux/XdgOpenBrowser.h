#pragma once
// The desktop's browser through xdg-open, started with posix_spawnp and the address as its one
// argument: no shell ever sees the address. The child is reaped in the background.
#include <functional>

#include "services/device/Browser.h"

namespace services {

class XdgOpenBrowser : public Browser {
public:
    // onFailed: on the main thread, each time a web address could not be opened because xdg-open
    // would not start or found no browser (the user has something to do about it).
    explicit XdgOpenBrowser(std::function<void()> onFailed = {}) : _onFailed(std::move(onFailed)) {}
    bool openUrl(const std::string& url) override;

private:
    std::function<void()> _onFailed;
};

}  // namespace services
