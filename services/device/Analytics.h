#pragma once
// Named analytics events without parameters ("eula_accepted", "photo_taken").
#include <string>

namespace services {

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void logEvent(const std::string& name) = 0;
};

// Nowhere to send events: they are dropped.
class NoAnalytics : public Analytics {
public:
    void logEvent(const std::string&) override {}
};

}  // namespace services
