/*
 * Runs a libgps connection on a worker thread and turns its reports into status and fixes on the
 * main thread. start() takes a new session number and a new Control and launches listen(), which
 * opens the connection, polls it and posts each change as a task. A task takes effect only if
 * State still exists and its session is the current one. stop(), the destructor and a restart all
 * go through joinWorker(), which silences the worker before anything else changes.
 */
#include "services/location/linux/GpsdLocation.h"

#include <gps.h>

#include <cerrno>
#include <chrono>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "services/location/linux/ReceiverAccuracy.h"

namespace services {
namespace {

constexpr int POLL_MICROSECONDS = 200000;  // how long stop() may wait for the worker
// Takes the best estimate the report has: the horizontal error itself, then the two axis errors
// combined (3 m and 4 m give 5 m), then dilution times a typical range error, then a fixed value.
// libgps marks an unknown number as NaN, hence the finite checks.
float horizontalAccuracy(const gps_data_t& data) {
    if (std::isfinite(data.fix.eph)) return static_cast<float>(data.fix.eph);
    if (std::isfinite(data.fix.epx) && std::isfinite(data.fix.epy))
        return static_cast<float>(std::hypot(data.fix.epx, data.fix.epy));
    if (std::isfinite(data.dop.hdop)) return static_cast<float>(data.dop.hdop * receiver_accuracy::RANGE_ERROR_M);
    return receiver_accuracy::UNKNOWN_ACCURACY_M;
}

LocationFix toFix(const gps_data_t& data) {
    LocationFix fix;
    fix.latitude = data.fix.latitude;
    fix.longitude = data.fix.longitude;
    // Height above sea level is preferred; the height above the ellipsoid can differ from it by
    // tens of metres and only stands in when the first is unknown.
    if (std::isfinite(data.fix.altMSL)) fix.altitude = data.fix.altMSL;
    else if (std::isfinite(data.fix.altHAE)) fix.altitude = data.fix.altHAE;
    fix.horizontalAccuracy = horizontalAccuracy(data);
    if (data.fix.time.tv_sec != 0)
        fix.timestamp = static_cast<double>(data.fix.time.tv_sec) + static_cast<double>(data.fix.time.tv_nsec) * 1e-9;
    else fix.timestamp = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return fix;
}

}  // namespace

GpsdLocation::GpsdLocation(std::string host, std::string port) : _host(std::move(host)), _port(std::move(port)) {}

GpsdLocation::~GpsdLocation() { joinWorker(); }

void GpsdLocation::start(float, float updateDistanceMetres) {
    // Set before the early return, so that a call while running changes the distance without
    // reconnecting.
    _state->filter.distance(updateDistanceMetres);
    if (_state->status == LocationStatus::Running || _state->status == LocationStatus::Initializing) return;
    // A worker that failed has ended, but its thread is still joinable, and assigning a new thread
    // over a joinable one would terminate the program.
    joinWorker();
    _state->status = LocationStatus::Initializing;
    _state->unreachable = false;
    const unsigned session = ++_state->session;
    _control = std::make_shared<Control>();
    _worker = std::thread(listen, _host, _port, std::weak_ptr<State>(_state), session, _control);
}

void GpsdLocation::stop() {
    joinWorker();
    // Tasks posted before the worker fell silent may still be queued; the new number makes them do
    // nothing, so none can set the status back to Running.
    ++_state->session;
    _state->status = LocationStatus::Stopped;
}

void GpsdLocation::joinWorker() {
    if (!_worker.joinable()) return;
    {
        std::lock_guard lock(_control->mutex);
        _control->stop = true;
    }
    // Connecting to a daemon on a host that does not answer can take the system's whole connect
    // time-out; nobody waits for that. The worker only holds shared state and ends once it is
    // through, without reporting anything.
    if (_control->connecting) _worker.detach();
    else _worker.join();
}

void GpsdLocation::listen(const std::string& host, const std::string& port, const std::weak_ptr<State>& state,
                          unsigned session, std::shared_ptr<Control> control) {
    const std::string where = host + ":" + port;
    // The stop check and the post happen under one lock, so nothing can be posted once
    // joinWorker() has set stop. The session is checked later, when the task runs on the main
    // thread.
    auto toMain = [&control, state, session](std::function<void(State&)> change) {
        std::lock_guard lock(control->mutex);
        if (control->stop) return;
        engine::MainThread::post([state, session, change = std::move(change)] {
            if (auto s = state.lock(); s && s->session == session) change(*s);
        });
    };
    auto fail = [&](const std::string& reason, bool unreachable = false) {
        toMain([reason, unreachable](State& s) {
            engine::Log::error(reason);
            s.status = LocationStatus::Failed;
            s.unreachable = unreachable;
        });
    };

    gps_data_t data{};
    const bool opened = gps_open(host.c_str(), port.c_str(), &data) == 0;
    // Kept at once, before another call can overwrite errno.
    const int openError = errno;
    control->connecting = false;
    if (!opened) {
        fail("Cannot reach gpsd at " + where + ": " + gps_errstr(openError), true);
        return;
    }
    gps_stream(&data, WATCH_ENABLE | WATCH_JSON, nullptr);
    // NaN equals nothing, so the first fix can never pass for a repeat.
    double lastTime = -1, lastLat = NAN, lastLon = NAN;
    while (!control->stop) {
        // gps_waiting() returns false for a time-out as well as for an error; clearing errno first
        // keeps an old value from looking like a lost connection.
        errno = 0;
        if (!gps_waiting(&data, POLL_MICROSECONDS)) {
            if (errno != 0 && errno != EINTR && errno != EAGAIN) {
                fail("Lost gpsd at " + where);
                break;
            }
            continue;
        }
        if (gps_read(&data, nullptr, 0) == -1) {
            fail("Lost gpsd at " + where);
            break;
        }
        if (!(data.set & LATLON_SET) || data.fix.mode < MODE_2D || !std::isfinite(data.fix.latitude) ||
            !std::isfinite(data.fix.longitude))
            continue;
        LocationFix fix = toFix(data);
        // Several reports of one epoch carry the same fix; hand it over once.
        if (fix.timestamp == lastTime && fix.latitude == lastLat && fix.longitude == lastLon) continue;
        lastTime = fix.timestamp;
        lastLat = fix.latitude;
        lastLon = fix.longitude;
        // The fix is offered before the status changes, in one task, so Running is never seen
        // ahead of the first fix.
        toMain([fix](State& s) {
            s.filter.offer(fix);
            s.status = LocationStatus::Running;
        });
    }
    gps_stream(&data, WATCH_DISABLE, nullptr);
    gps_close(&data);
}

}  // namespace services
