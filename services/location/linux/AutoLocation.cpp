/*
 * Walks the list of sources until one can be made, starts it, and follows it with a main-thread
 * task that posts itself again. A source that reports Failed sends the walk on to the one after
 * it; when the list is used up, the stored fix or a failed status takes over. The status, fix and
 * name that callers read are copies which this task refreshes. A session number shared with the
 * queued tasks ends the old chain when a new watch starts or the service stops.
 */
#include "services/location/linux/AutoLocation.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "services/location/linux/StoredFix.h"

namespace services {
namespace {

double wallNow() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

// Each larger unit starts at two of its kind and fractions are cut: 119 gives "119 s", 120 gives
// "2 min" and 172800 gives "2 days".
std::string ageText(double seconds) {
    if (seconds < 0) seconds = 0;
    if (seconds < 120) return std::to_string(static_cast<long long>(seconds)) + " s";
    if (seconds < 7200) return std::to_string(static_cast<long long>(seconds / 60)) + " min";
    if (seconds < 172800) return std::to_string(static_cast<long long>(seconds / 3600)) + " h";
    return std::to_string(static_cast<long long>(seconds / 86400)) + " days";
}

}  // namespace

AutoLocation::AutoLocation(std::vector<Source> sources, std::string storedFixPath)
    : _sources(std::move(sources)), _storedFixPath(std::move(storedFixPath)) {}

AutoLocation::~AutoLocation() {
    ++*_watchSession;
    if (_hasUnkept) _keep(_unkept, true);
}

void AutoLocation::start(float desiredAccuracyMetres, float updateDistanceMetres) {
    _accuracy = desiredAccuracyMetres;
    _distance = updateDistanceMetres;
    // A live source takes the new values; an old fix or no source at all looks again from the top.
    if (_current && !_fromStore && (_status == LocationStatus::Running || _status == LocationStatus::Initializing)) {
        _current->start(_accuracy, _distance);
        return;
    }
    _tryFrom(0);
}

void AutoLocation::stop() {
    ++*_watchSession;
    if (_current) _current->stop();
    _current.reset();
    if (_hasUnkept) _keep(_unkept, true);
    _inUse.clear();
    _fromStore = false;
    _status = LocationStatus::Stopped;
}

void AutoLocation::_tryFrom(size_t index) {
    if (_current) _current->stop();
    _current.reset();
    _fromStore = false;
    _noSource = false;
    _inUse.clear();
    for (_index = index; _index < _sources.size(); ++_index) {
        // A null from make() means the source cannot be had, and the loop passes over it. _index
        // stays on the one chosen, for _watch() to name and to move on from.
        _current = _sources[_index].make();
        if (_current) break;
    }
    if (!_current) {
        _useStoredFix();
        return;
    }
    _status = LocationStatus::Initializing;
    _current->start(_accuracy, _distance);
    _watch();
}

// Once a frame while a source is tried or used: follows it, keeps its fixes, and moves on when it
// fails.
void AutoLocation::_watch() {
    // Raising the number makes watches queued earlier return at once, so repeated starts never
    // leave two chains running.
    const unsigned session = ++*_watchSession;
    std::weak_ptr<unsigned> alive = _watchSession;
    engine::MainThread::post([this, alive, session] {
        auto current = alive.lock();
        if (!current || *current != session || !_current) return;
        switch (_current->status()) {
            case LocationStatus::Failed:
                engine::Log::info("Location: " + _sources[_index].name + " gives no position; trying the next source");
                // _tryFrom() queues a watch of its own if it finds a source, so this chain ends
                // here.
                _tryFrom(_index + 1);
                return;
            case LocationStatus::Running: {
                if (_inUse.empty()) {
                    _inUse = _sources[_index].name;
                    engine::Log::info("Location: using " + _inUse);
                }
                const LocationFix fix = _current->lastFix();
                _fix = fix;
                _status = LocationStatus::Running;
                // Position 0, 0 is what a source shows before its first fix, so it is not kept. A
                // fix put off by _keep() still differs from the kept timestamp, so it is offered
                // again each frame until the interval is over.
                if (fix.timestamp != _keptTimestamp && (fix.latitude != 0 || fix.longitude != 0)) _keep(fix, false);
                break;
            }
            case LocationStatus::Stopped:
            case LocationStatus::Initializing: break;
        }
        _watch();
    });
}

void AutoLocation::_useStoredFix() {
    std::string problem;
    std::optional<LocationFix> stored;
    if (!_storedFixPath.empty()) stored = StoredFix::read(_storedFixPath, problem);
    if (!problem.empty())
        engine::Log::error("Location: the last fix in " + _storedFixPath + " is unusable: " + problem);
    if (stored) {
        // No watch runs on a stored fix; the service stays on it until the next start() tries the
        // sources from the first.
        _fromStore = true;
        _inUse = "the last fix";
        _fix = *stored;
        _status = LocationStatus::Running;
        engine::Log::info("Location: no source answers; using the last fix received, which is old: " +
                          ageText(wallNow() - stored->timestamp) + " old, accurate to " +
                          std::to_string(static_cast<long long>(std::lround(stored->horizontalAccuracy))) + " m");
        return;
    }
    _noSource = true;
    _status = LocationStatus::Failed;
    engine::Log::error(
        "Location unavailable: gpsd is not running, GeoClue2 is not available and no fix was received before. Start "
        "gpsd, or run with --location fixed:LAT,LON");
}

// Fixes are kept at most once a SAVE_INTERVAL; the newest one waiting is kept at the next chance
// or when the source stops.
void AutoLocation::_keep(const LocationFix& fix, bool now) {
    if (_storedFixPath.empty()) return;
    const auto time = std::chrono::steady_clock::now();
    // _keptTimestamp is -1 until the first write, which therefore never waits. After a write at 0
    // s, a fix at 20 s waits, one at 45 s replaces it, and that one is written at about 60 s.
    if (!now && _keptTimestamp >= 0 && time - _lastKept < SAVE_INTERVAL) {
        _unkept = fix;
        _hasUnkept = true;
        return;
    }
    std::string error;
    if (!StoredFix::write(_storedFixPath, fix, error))
        engine::Log::error("Location: the last fix could not be kept in " + _storedFixPath + ": " + error);
    // A failed write counts as kept too, so a folder that cannot be written logs an error once an
    // interval, not once a frame.
    _keptTimestamp = fix.timestamp;
    _lastKept = time;
    _hasUnkept = false;
}

}  // namespace services
