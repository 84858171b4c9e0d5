#include "services/camera/DeviceOrientation.h"

#include <cmath>

namespace services {

glm::quat cameraRotationFromDevice(float alpha, float beta, float gamma, float screenAngle) {
    // Device to earth: Z(alpha), then X(beta), then Y(gamma), right-handed.
    const glm::vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    const glm::quat deviceToEarth = glm::angleAxis(glm::radians(alpha), Z) * glm::angleAxis(glm::radians(beta), X) *
                                    glm::angleAxis(glm::radians(gamma), Y);
    const glm::quat screenToDevice = glm::angleAxis(glm::radians(-screenAngle), Z);
    const glm::mat3 earthFrom = glm::mat3_cast(deviceToEarth * screenToDevice);
    // The camera's right, up and forward in the engine's axes: its forward is the device's -z, and
    // the earth's (east, north, up) are the engine's (x, z, y). Both swaps mirror, so together the
    // result is a rotation again.
    const auto engineAxis = [](const glm::vec3& earth) { return glm::vec3(earth.x, earth.z, earth.y); };
    const glm::mat3 camera(engineAxis(earthFrom[0]), engineAxis(earthFrom[1]), engineAxis(-earthFrom[2]));
    return glm::normalize(glm::quat_cast(camera));
}

float headingOf(const glm::quat& rotation) {
    glm::vec3 look = rotation * glm::vec3(0, 0, 1);
    if (look.x * look.x + look.z * look.z < 0.01f) look = rotation * glm::vec3(0, look.y > 0 ? -1 : 1, 0);
    return glm::degrees(std::atan2(look.x, look.z));
}

glm::quat relativeToHeading(const glm::quat& rotation, float headingDegrees) {
    return glm::normalize(glm::angleAxis(glm::radians(-headingDegrees), glm::vec3(0, 1, 0)) * rotation);
}

}  // namespace services
