#pragma once
// The window's default position (--location auto): the first source that works, in order
// (gpsd when a daemon answers, else GeoClue2), else the last fix this app received, kept in the
// data folder and said to be old in the log, else none: start fails, and noSource() tells the
// app that the user has to set a source up.
//
// While a source runs, its fixes are kept in the data folder, at most once a minute, so the next
// start without a source still has a position. A source that fails while in use hands over to
// the next one. Sources are watched from the main thread's task queue, once a frame, so status
// and fix change only between frames, as every backend's do.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/location/LocationService.h"

namespace services {

class AutoLocation : public LocationService {
public:
    struct Source {
        std::string name;  // for the log: "gpsd", "GeoClue2"
        std::function<std::shared_ptr<LocationService>()> make;
    };
    static constexpr std::chrono::seconds SAVE_INTERVAL{60};

    // storedFixPath: the file the last fix is kept in (empty: none is kept).
    AutoLocation(std::vector<Source> sources, std::string storedFixPath);
    ~AutoLocation() override;

    bool isEnabledByUser() const override { return true; }
    void start(float desiredAccuracyMetres, float updateDistanceMetres) override;
    void stop() override;
    LocationStatus status() const override { return _status; }
    LocationFix lastFix() const override { return _fix; }
    bool noSource() const override { return _noSource; }

    // The source in use ("gpsd", "GeoClue2", "the last fix"), empty while none is.
    const std::string& sourceInUse() const { return _inUse; }

private:
    void _tryFrom(size_t index);
    void _watch();
    void _useStoredFix();
    void _keep(const LocationFix& fix, bool now);

    std::vector<Source> _sources;
    std::string _storedFixPath;
    float _accuracy = 10, _distance = 10;

    std::shared_ptr<LocationService> _current;
    size_t _index = 0;
    std::string _inUse;
    LocationStatus _status = LocationStatus::Stopped;
    LocationFix _fix;
    bool _noSource = false;
    bool _fromStore = false;
    double _keptTimestamp = -1;
    LocationFix _unkept;
    bool _hasUnkept = false;
    std::chrono::steady_clock::time_point _lastKept{};
    // Lets a watch task queued for the main thread see that this service is gone or restarted.
    std::shared_ptr<unsigned> _watchSession = std::make_shared<unsigned>(0);
};

}  // namespace services
