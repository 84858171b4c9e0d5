#pragma once
// Events appended to "analytics.jsonl" in the persistent data folder, one JSON object per line:
//   {"event":"photo_taken","time":"2024-05-01T10:00:00.250Z"}
// Each line goes out in one append-mode write, so lines of two runs never interleave. A file
// that cannot be written is reported once in the log; the app carries on.
#include <string>

#include "services/device/Analytics.h"

namespace services {

class JsonLinesAnalytics : public Analytics {
public:
    // path: the host gives "analytics.jsonl" in the persistent data folder.
    explicit JsonLinesAnalytics(std::string path);

    void logEvent(const std::string& name) override;
    const std::string& path() const { return _path; }

private:
    std::string _path;
    bool _failureReported = false;
};

}  // namespace services
