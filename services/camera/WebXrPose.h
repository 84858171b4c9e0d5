#pragma once
// WebXR's poses in the app's AR space. WebXR's spaces are right-handed (x right, y up, a viewer
// looking along -z); the engine's are left-handed with the camera looking along +z, so a pose
// comes over with its z mirrored. A session's `local` space starts wherever the phone was when
// the session began, which is seldom where the app's space began (the app ran on the device's
// orientation until the user's tap started the session): the first pose is laid onto the app's
// camera as it stood then, the heading and position carried on, so the photos placed in the app's
// space (and those restored at their stored poses) stay where they were and the session only adds
// the walking.
#include "services/camera/ArSession.h"

namespace services {

// A pose of WebXR's (position in metres, orientation x, y, z, w) in the engine's axes.
ArPose poseFromWebXr(const glm::vec3& position, const glm::vec4& orientation);

// The vertical field of view, in degrees, of a WebXR projection matrix (column-major, its element
// 5 the cotangent of half the angle); 0 when the matrix says none (a broken or orthographic one).
float fieldOfViewOfProjection(float yScale);

class WebXrSpace {
public:
    // The session's first pose (engine axes, its own space) is where the app's camera stands now.
    void start(const ArPose& sessionPose, const ArPose& appPose);
    bool started() const { return _started; }
    // A pose of the session's in the app's space.
    ArPose toApp(const ArPose& sessionPose) const;
    // Degrees the session's space is turned by, about up, to lie in the app's.
    float turnDegrees() const { return _turnDegrees; }

private:
    bool _started = false;
    glm::vec3 _sessionOrigin{0}, _appOrigin{0};
    glm::quat _turn{1, 0, 0, 0};
    float _turnDegrees = 0;
};

}  // namespace services
