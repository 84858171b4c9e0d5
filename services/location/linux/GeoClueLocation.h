#pragma once
// Fixes from GeoClue2, the desktop's location service, spoken to over D-Bus (GLib's GDBus) on the
// system bus, or on the bus at an address of its own. A worker thread holds the connection and
// the GeoClue2 client, and hands each fix to the main thread; status and fix change only there.
// Initialising lasts until the first fix; a bus or service that cannot be reached, or a service
// that goes away, is a failure (the next start() tries again).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "services/location/LocationService.h"
#include "services/location/UpdateDistanceFilter.h"

namespace services {

class GeoClueLocation : public LocationService {
public:
    // The name the app gives itself to GeoClue2 (its desktop file's name, as GeoClue2 asks).
    static constexpr const char* DESKTOP_ID = "ormaline";

    // busAddress: a D-Bus address; empty for the system bus.
    explicit GeoClueLocation(std::string busAddress = "");
    ~GeoClueLocation() override;

    bool isEnabledByUser() const override { return true; }
    void start(float desiredAccuracyMetres, float updateDistanceMetres) override;
    void stop() override;
    LocationStatus status() const override { return _state->status; }
    LocationFix lastFix() const override { return _state->filter.current(); }

    struct State {
        LocationStatus status = LocationStatus::Stopped;
        UpdateDistanceFilter filter;
        unsigned session = 0;  // tasks of an older client are dropped
    };
    // Shared with the worker: it hands anything over only under the mutex and only while stop is
    // false, so once stop is set under it the worker is silent, joined or not.
    struct Control {
        std::mutex mutex;
        std::atomic<bool> stop{false};
        std::atomic<bool> connecting{true};
    };

private:
    void joinWorker();

    std::string _busAddress;
    std::shared_ptr<State> _state = std::make_shared<State>();
    std::shared_ptr<Control> _control;
    std::thread _worker;
};

}  // namespace services
