#pragma once
// Opens a web address in a new tab of the browser the app runs in.
#include "services/device/Browser.h"

namespace services {

class PageBrowser : public Browser {
public:
    bool openUrl(const std::string& url) override;
};

}  // namespace services
