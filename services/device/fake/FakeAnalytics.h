#pragma once
// Keeps the event names in the order they were logged.
#include <algorithm>
#include <string>
#include <vector>

#include "services/device/Analytics.h"

namespace services {

class FakeAnalytics : public Analytics {
public:
    std::vector<std::string> events;
    void logEvent(const std::string& name) override { events.push_back(name); }
    int count(const std::string& name) const {
        return static_cast<int>(std::count(events.begin(), events.end(), name));
    }
};

}  // namespace services
