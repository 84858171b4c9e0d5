/*
 * Keeps a heading and a tilt in degrees and makes AR camera poses from them and the held
 * directions. step() replaces the given pose's rotation outright, so adopt() must run first where
 * turning should go on from an existing pose.
 */
#include "services/camera/PhoneMotion.h"

#include <algorithm>
#include <cmath>

namespace services {

void PhoneMotion::turn(float dxPixels, float dyPixels) {
    _yaw = std::fmod(_yaw + dxPixels * DEGREES_PER_PIXEL, 360.0f);
    _pitch = std::clamp(_pitch + dyPixels * DEGREES_PER_PIXEL, -MAX_PITCH, MAX_PITCH);
}

void PhoneMotion::adopt(const ArPose& pose) {
    // Positive pitch looks down, hence the minus on f.y. The inner clamp keeps asin from giving
    // NaN when rounding takes f.y just past 1. Any roll in the pose is dropped.
    const glm::vec3 f = pose.rotation * glm::vec3(0, 0, 1);
    _yaw = glm::degrees(std::atan2(f.x, f.z));
    _pitch = std::clamp(glm::degrees(std::asin(std::clamp(-f.y, -1.0f, 1.0f))), -MAX_PITCH, MAX_PITCH);
}

glm::quat PhoneMotion::rotation() const {
    // Heading about the world's up, then tilt about the camera's own right axis.
    return glm::angleAxis(glm::radians(_yaw), glm::vec3(0, 1, 0)) *
           glm::angleAxis(glm::radians(_pitch), glm::vec3(1, 0, 0));
}

ArPose PhoneMotion::step(const ArPose& current, float dt) const {
    ArPose next = current;
    next.rotation = rotation();
    const float heading = glm::radians(_yaw);
    const glm::vec3 ahead(std::sin(heading), 0, std::cos(heading));
    const glm::vec3 sideways(std::cos(heading), 0, -std::sin(heading));
    glm::vec3 move(0);
    if (forward) move += ahead;
    if (back) move -= ahead;
    if (right) move += sideways;
    if (left) move -= sideways;
    if (up) move.y += 1;
    if (down) move.y -= 1;
    // Normalizing keeps diagonals at walking speed: forward and right for 0.1 s move 0.15 units,
    // not 0.21. Forward and back cancel to length zero, which cannot be normalized.
    if (glm::length(move) > 0) next.position += glm::normalize(move) * WALK_SPEED * std::max(0.0f, dt);
    return next;
}

}  // namespace services
