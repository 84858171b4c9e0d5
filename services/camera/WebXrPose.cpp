#include "services/camera/WebXrPose.h"

#include <cmath>

#include "services/camera/DeviceOrientation.h"

namespace services {

ArPose poseFromWebXr(const glm::vec3& position, const glm::vec4& orientation) {
    // Mirroring z keeps turns about z and reverses those about x and y.
    ArPose pose;
    pose.position = {position.x, position.y, -position.z};
    const glm::quat q(orientation.w, -orientation.x, -orientation.y, orientation.z);
    const float length = glm::length(q);
    pose.rotation = std::isfinite(length) && length > 1e-6f ? q / length : glm::quat(1, 0, 0, 0);
    return pose;
}

float fieldOfViewOfProjection(float yScale) {
    if (!std::isfinite(yScale) || yScale <= 0) return 0;
    return glm::degrees(2 * std::atan(1 / yScale));
}

void WebXrSpace::start(const ArPose& sessionPose, const ArPose& appPose) {
    // Only the heading is laid over: both spaces have up where gravity says, so a tilt the phone
    // has at the start is the phone's, not the space's.
    _turnDegrees = headingOf(appPose.rotation) - headingOf(sessionPose.rotation);
    _turn = glm::angleAxis(glm::radians(_turnDegrees), glm::vec3(0, 1, 0));
    _sessionOrigin = sessionPose.position;
    _appOrigin = appPose.position;
    _started = true;
}

ArPose WebXrSpace::toApp(const ArPose& sessionPose) const {
    ArPose pose;
    pose.position = _appOrigin + _turn * (sessionPose.position - _sessionOrigin);
    pose.rotation = glm::normalize(_turn * sessionPose.rotation);
    return pose;
}

}  // namespace services
