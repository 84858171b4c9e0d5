#pragma once
// The back camera's rotation from the device's orientation as browsers report it (alpha, beta,
// gamma in degrees: turns about the earth's up, then the device's x, then its y, the earth frame
// being east, north, up and the device's x right, y up the screen, z out of the screen), in the
// engine's convention (left-handed, Y up, +Z forward): east is +X, up +Y, north +Z. The camera
// looks out of the back of the device; with the screen turned by screenAngle degrees
// (counter-clockwise, as screen.orientation.angle), its right and up turn with the screen.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace services {

glm::quat cameraRotationFromDevice(float alpha, float beta, float gamma, float screenAngle = 0);

// Where a rotated camera points on the horizon: degrees about +Y from +Z, positive to the right.
// Looking straight up or down, the top of the picture says it.
float headingOf(const glm::quat& rotation);

// The same rotation, the heading measured from headingDegrees instead of +Z.
glm::quat relativeToHeading(const glm::quat& rotation, float headingDegrees);

}  // namespace services
