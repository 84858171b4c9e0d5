#pragma once
// Opens a web address in the system browser. Only http and https addresses are opened.
#include <string>

namespace services {

class Browser {
public:
    virtual ~Browser() = default;
    // False, with a log line, when the address is refused or the browser cannot be started.
    virtual bool openUrl(const std::string& url) = 0;
};

// A device without a browser: every address is refused with a log line.
class NoBrowser : public Browser {
public:
    bool openUrl(const std::string& url) override;
};

// An absolute http or https address with a host and no spaces or control characters.
bool isWebAddress(const std::string& url);

}  // namespace services
