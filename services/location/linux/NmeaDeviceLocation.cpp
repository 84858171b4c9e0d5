#include "services/location/linux/NmeaDeviceLocation.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"
#include "services/location/linux/RecordedTrack.h"

namespace services {
namespace {

constexpr int POLL_MILLISECONDS = 200;  // how long stop() may wait for the worker
// Sentences of one epoch (GGA, RMC, GST, ...) and a little of the one before: enough for the
// parser to put a whole epoch's fix together.
constexpr size_t RECENT_LINES = 16;

double wallClockSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool sameFix(const LocationFix& a, const LocationFix& b) {
    return a.latitude == b.latitude && a.longitude == b.longitude && a.altitude == b.altitude &&
           a.horizontalAccuracy == b.horizontalAccuracy;
}

// Splits what the device says into lines, each at most a sentence long; the rest of a longer
// line is dropped up to its end.
class LineSplitter {
public:
    template <typename OnLine> void feed(const char* data, size_t size, OnLine&& onLine) {
        for (size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (c == '\n') {
                if (!_overlong && !_line.empty()) onLine(_line);
                _line.clear();
                _overlong = false;
            } else if (!_overlong) {
                if (_line.size() >= NMEA_MAX_LINE_CHARS) {
                    _overlong = true;
                    _line.clear();
                } else {
                    _line.push_back(c);
                }
            }
        }
    }

private:
    std::string _line;
    bool _overlong = false;
};

}  // namespace

NmeaDeviceLocation::NmeaDeviceLocation(std::string path) : _path(std::move(path)) {}

NmeaDeviceLocation::~NmeaDeviceLocation() { joinWorker(); }

void NmeaDeviceLocation::start(float, float updateDistanceMetres) {
    _state->filter.distance(updateDistanceMetres);
    if (_state->status == LocationStatus::Running || _state->status == LocationStatus::Initializing) return;
    joinWorker();
    _state->status = LocationStatus::Initializing;
    const unsigned session = ++_state->session;
    _control = std::make_shared<Control>();
    _worker = std::thread(listen, _path, std::weak_ptr<State>(_state), session, _control);
}

void NmeaDeviceLocation::stop() {
    joinWorker();
    ++_state->session;
    _state->status = LocationStatus::Stopped;
}

void NmeaDeviceLocation::joinWorker() {
    if (!_worker.joinable()) return;
    {
        std::lock_guard lock(_control->mutex);
        _control->stop = true;
    }
    // The worker never blocks longer than one poll: the open does not wait and reads only follow
    // a poll that said there is something to read.
    _worker.join();
}

void NmeaDeviceLocation::listen(const std::string& path, const std::weak_ptr<State>& state, unsigned session,
                                const std::shared_ptr<Control>& control) {
    auto toMain = [&control, state, session](std::function<void(State&)> change) {
        std::lock_guard lock(control->mutex);
        if (control->stop) return;
        engine::MainThread::post([state, session, change = std::move(change)] {
            if (auto s = state.lock(); s && s->session == session) change(*s);
        });
    };
    auto fail = [&](const std::string& reason) {
        toMain([reason](State& s) {
            engine::Log::error(reason);
            s.status = LocationStatus::Failed;
        });
    };

    const std::string where = engine::quoteForLog(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        fail("Cannot open the NMEA receiver " + where + ": " + std::strerror(errno));
        return;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        fail("The NMEA receiver " + where + " is no serial device");
        return;
    }
    LineSplitter splitter;
    std::deque<std::string> recent;
    LocationFix handedOut;
    bool handedAny = false;
    auto onLine = [&](const std::string& line) {
        recent.push_back(line);
        if (recent.size() > RECENT_LINES) recent.pop_front();
        std::string text;
        for (const auto& l : recent) text += l + "\n";
        const RecordedTrack track = parseNmeaTrack(text);
        if (track.empty()) return;
        LocationFix fix = track.back().fix;
        if (handedAny && sameFix(fix, handedOut)) return;
        handedOut = fix;
        handedAny = true;
        fix.timestamp = wallClockSeconds();  // taken now, as far as the app can tell
        toMain([fix](State& s) {
            s.filter.offer(fix);
            s.status = LocationStatus::Running;
        });
    };

    char buffer[4096];
    while (!control->stop) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, POLL_MILLISECONDS);
        if (ready < 0 && errno != EINTR) {
            fail("Lost the NMEA receiver " + where + ": " + std::strerror(errno));
            break;
        }
        if (ready <= 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            splitter.feed(buffer, static_cast<size_t>(n), onLine);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // End of file on a terminal is a hang-up: the receiver was unplugged.
        fail("Lost the NMEA receiver " + where + (n < 0 ? std::string(": ") + std::strerror(errno) : ""));
        break;
    }
    ::close(fd);
}

}  // namespace services
