#pragma once
// Replays a recorded track on the app's scaled clock: the point recorded t seconds after the first
// becomes the position t scaled seconds after start(). A paused app (time scale 0) holds its
// position, and a headless run at a fixed frame time sees the same fixes every time. After the
// last point the position stays there; a replay stopped and started again resumes where it was.
#include <string>

#include "services/location/LocationService.h"
#include "services/location/UpdateDistanceFilter.h"
#include "services/location/linux/RecordedTrack.h"

namespace services {

class TrackReplayLocation : public LocationService {
public:
    // An empty track fails on start, with problem as the reason in the log.
    TrackReplayLocation(RecordedTrack track, std::string problem);

    bool isEnabledByUser() const override { return true; }
    void start(float desiredAccuracyMetres, float updateDistanceMetres) override;
    void stop() override;
    LocationStatus status() const override;
    LocationFix lastFix() const override;

private:
    // Moves the replay cursor up to the clock; the fix is read lazily, so reads drive it.
    void catchUp() const;

    RecordedTrack _track;
    std::string _problem;
    LocationStatus _status = LocationStatus::Stopped;
    double _startTime = 0;
    double _elapsedAtStop = 0;
    mutable size_t _next = 0;
    mutable UpdateDistanceFilter _filter;
};

}  // namespace services
