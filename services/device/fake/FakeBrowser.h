#pragma once
// Records the addresses it was asked to open; refuses what the real browser refuses.
#include <string>
#include <vector>

#include "services/device/Browser.h"

namespace services {

class FakeBrowser : public Browser {
public:
    std::vector<std::string> opened;
    bool openUrl(const std::string& url) override {
        if (!isWebAddress(url)) return false;
        opened.push_back(url);
        return true;
    }
};

}  // namespace services
