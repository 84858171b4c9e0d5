#pragma once
// Fixes from gpsd, the Linux location daemon, through libgps. A worker thread holds the daemon
// connection and hands each fix to the main thread; status and fix change only there.
// Initialising lasts until the first fix; a daemon that cannot be reached, or that goes away,
// is a failure (the next start() connects again).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "services/location/LocationService.h"
#include "services/location/UpdateDistanceFilter.h"

namespace services {

class GpsdLocation : public LocationService {
public:
    static constexpr const char* DEFAULT_HOST = "localhost";
    static constexpr const char* DEFAULT_PORT = "2947";

    GpsdLocation(std::string host, std::string port);
    ~GpsdLocation() override;

    bool isEnabledByUser() const override { return true; }
    void start(float desiredAccuracyMetres, float updateDistanceMetres) override;
    void stop() override;
    LocationStatus status() const override { return _state->status; }
    LocationFix lastFix() const override { return _state->filter.current(); }
    // No daemon answered the last start.
    bool noSource() const override { return _state->unreachable; }

private:
    // Main-thread state; the worker reaches it only through tasks posted to the main thread, and
    // holds it weakly so that a task arriving after this service is gone does nothing.
    struct State {
        LocationStatus status = LocationStatus::Stopped;
        UpdateDistanceFilter filter;
        unsigned session = 0;  // tasks of an older connection are dropped
        bool unreachable = false;
    };

    // Shared by this service and its worker thread. The worker hands anything over only under
    // the mutex and only while stop is false, so once stop is set under it the worker is silent,
    // joined or not.
    struct Control {
        std::mutex mutex;
        std::atomic<bool> stop{false};
        std::atomic<bool> connecting{true};
    };

    void joinWorker();
    static void listen(const std::string& host, const std::string& port, const std::weak_ptr<State>& state,
                       unsigned session, std::shared_ptr<Control> control);

    std::string _host, _port;
    std::shared_ptr<State> _state = std::make_shared<State>();
    std::shared_ptr<Control> _control;
    std::thread _worker;
};

}  // namespace services
