/*
 * Turns each event into one timestamped JSON line and appends it to the file, which is opened and
 * closed per event. Failures go to the log and never reach the caller.
 */
#include "services/device/linux/JsonLinesAnalytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"

namespace services {
namespace {

std::string utcNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // The part below a whole second: a count ending in 250 gives ".250Z".
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // strftime leaves n at 19, so the suffix overwrites its terminator and has 21 bytes to fit in.
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(millis));
    return text;
}

}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::string path) : _path(std::move(path)) {}

void JsonLinesAnalytics::logEvent(const std::string& name) {
    nlohmann::json entry = {{"event", name}, {"time", utcNow()}};
    // Names come from the app; replacing invalid UTF-8 keeps the file readable whatever arrives.
    const std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // Opening each time recreates a file removed between events; a new one is readable and
    // writable by its owner only.
    const int fd = ::open(_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    ssize_t written = -1;
    int error = 0;
    if (fd >= 0) {
        written = ::write(fd, line.data(), line.size());
        // Saved before close, which may change errno.
        error = errno;
        ::close(fd);
    } else {
        error = errno;
    }
    if (written == static_cast<ssize_t>(line.size())) {
        // A success rearms the report, so a later run of failures is logged once again.
        _failureReported = false;
        return;
    }
    if (!_failureReported)
        engine::Log::error("Cannot write analytics to " + engine::quoteForLog(_path, engine::LOG_QUOTE_PATH_BYTES) +
                           ": " + std::strerror(error));
    _failureReported = true;
}

}  // namespace services
