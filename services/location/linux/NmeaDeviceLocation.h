#pragma once
// Fixes from an NMEA receiver on a serial line (a terminal device such as /dev/ttyUSB0), read as
// it talks. A worker thread waits on the device a short while at a time, so stop() never waits
// long; each line is taken up to the longest a sentence can be, and the fix of the latest epoch
// goes to the main thread. Initialising lasts until the first fix; a device that cannot be opened,
// is no terminal or hangs up is a failure (the next start() opens it again).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "services/location/LocationService.h"
#include "services/location/UpdateDistanceFilter.h"

namespace services {

class NmeaDeviceLocation : public LocationService {
public:
    explicit NmeaDeviceLocation(std::string path);
    ~NmeaDeviceLocation() override;

    bool isEnabledByUser() const override { return true; }
    void start(float desiredAccuracyMetres, float updateDistanceMetres) override;
    void stop() override;
    LocationStatus status() const override { return _state->status; }
    LocationFix lastFix() const override { return _state->filter.current(); }

private:
    // Main-thread state; the worker reaches it only through tasks posted to the main thread and
    // holds it weakly, so a task arriving after this service is gone does nothing.
    struct State {
        LocationStatus status = LocationStatus::Stopped;
        UpdateDistanceFilter filter;
        unsigned session = 0;  // tasks of an older start are dropped
    };
    // The worker posts only under the mutex while stop is false: once stop is set under it, the
    // worker is silent.
    struct Control {
        std::mutex mutex;
        std::atomic<bool> stop{false};
    };

    void joinWorker();
    static void listen(const std::string& path, const std::weak_ptr<State>& state, unsigned session,
                       const std::shared_ptr<Control>& control);

    std::string _path;
    std::shared_ptr<State> _state = std::make_shared<State>();
    std::shared_ptr<Control> _control;
    std::thread _worker;
};

}  // namespace services
