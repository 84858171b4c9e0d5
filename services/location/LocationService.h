#pragma once
// The device's position: a user switch, a start with the accuracy and spacing the caller wants,
// a status and the last fix. Status and fix change only between frames (backends that listen on
// a worker thread hand their fixes to the main thread), so a frame reads one consistent state.
namespace services {

enum class LocationStatus { Stopped, Initializing, Running, Failed };

const char* toString(LocationStatus status);

struct LocationFix {
    double latitude = 0;           // degrees, WGS 84
    double longitude = 0;          // degrees, WGS 84
    double altitude = 0;           // metres above mean sea level
    float horizontalAccuracy = 0;  // metres
    double timestamp = 0;          // seconds since 1970-01-01 UTC
};

class LocationService {
public:
    virtual ~LocationService() = default;

    // False when the user has switched location off; start() then never produces a fix.
    virtual bool isEnabledByUser() const = 0;
    // Starts listening. The fix moves on only once the position is updateDistance metres from the
    // last fix handed out (0: every fix). The accuracy is a wish: a phone picks its provider by
    // it, while each Linux backend has one source and reports the accuracy that source has. Starting a running service keeps its state and last fix
    // and takes the new values; starting a failed one tries again.
    virtual void start(float desiredAccuracyMetres = 10, float updateDistanceMetres = 10) = 0;
    virtual void stop() = 0;
    virtual LocationStatus status() const = 0;
    // All zero until the first fix.
    virtual LocationFix lastFix() const = 0;
    // True once a start has found no source of position at all, so that the user has to set one
    // up (start the location daemon, name a position) rather than wait for a fix.
    virtual bool noSource() const { return false; }
};

}  // namespace services
