/*
 * Plays a recorded track through the distance filter, driven by a cursor that only moves forward.
 * start() sets the time origin, and catchUp() offers the points due since then, whenever
 * lastFix(), start() or stop() calls it. The engine's clock decides which points are due; the wall
 * clock only stamps them.
 */
#include "services/location/linux/TrackReplayLocation.h"

#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace services {
namespace {

double wallClockSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

TrackReplayLocation::TrackReplayLocation(RecordedTrack track, std::string problem)
    : _track(std::move(track)), _problem(std::move(problem)) {}

void TrackReplayLocation::start(float, float updateDistanceMetres) {
    _filter.distance(updateDistanceMetres);
    if (_status == LocationStatus::Running) return;
    if (_track.empty()) {
        engine::Log::error("Location replay unavailable: " + _problem);
        _status = LocationStatus::Failed;
        return;
    }
    // Set before catchUp(), which does nothing in any other state. Stopped after 40 s and
    // restarted at clock 100, the origin becomes 60, so a point at 41 s is due at 101.
    _status = LocationStatus::Running;
    // The recording has nothing for the time the replay was stopped: it resumes where it was.
    _startTime = engine::Time::time() - _elapsedAtStop;
    catchUp();
}

void TrackReplayLocation::stop() {
    if (_status == LocationStatus::Running) {
        // Must run before the status changes, or points already due would wait for the next start.
        catchUp();
        _elapsedAtStop = engine::Time::time() - _startTime;
    }
    _status = LocationStatus::Stopped;
}

LocationStatus TrackReplayLocation::status() const { return _status; }

LocationFix TrackReplayLocation::lastFix() const {
    catchUp();
    return _filter.current();
}

void TrackReplayLocation::catchUp() const {
    if (_status != LocationStatus::Running) return;
    const double elapsed = engine::Time::time() - _startTime;
    if (_next >= _track.size() || _track[_next].offsetSeconds > elapsed) return;
    const double now = wallClockSeconds();  // the fix was taken now, as far as the app can tell
    // Stopping at the first point not yet due relies on offsets never decreasing.
    while (_next < _track.size() && _track[_next].offsetSeconds <= elapsed) {
        LocationFix fix = _track[_next++].fix;
        fix.timestamp = now;
        _filter.offer(fix);
    }
}

}  // namespace services
