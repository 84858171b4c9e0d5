// The back camera's rotation from the angles a browser reports for the device.
#include <gtest/gtest.h>

#include "services/camera/DeviceOrientation.h"

using namespace services;

namespace {

void expectNear(glm::vec3 a, glm::vec3 b, const std::string& what) {
    EXPECT_NEAR(glm::distance(a, b), 0, 1e-4) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ")";
}

}  // namespace

TEST(DeviceOrientation, TheCameraLooksOutOfTheBackOfTheDeviceWithTheScreensTopUp) {
    struct Case {
        const char* what;
        float alpha, beta, gamma, screenAngle;
        glm::vec3 forward, up;  // engine axes: east +X, up +Y, north +Z
    };
    const Case cases[] = {
        {"upright, top to the sky, facing north", 0, 90, 0, 0, {0, 0, 1}, {0, 1, 0}},
        {"upright, turned left a quarter (alpha grows counter-clockwise)", 90, 90, 0, 0, {-1, 0, 0}, {0, 1, 0}},
        {"upright, turned right a quarter", 270, 90, 0, 0, {1, 0, 0}, {0, 1, 0}},
        {"flat on a table, screen up, top to the north: looks down", 0, 0, 0, 0, {0, -1, 0}, {0, 0, 1}},
        {"top tilted 45 degrees past upright, towards the user: looks up",
         0,
         135,
         0,
         0,
         {0, 0.70710678f, 0.70710678f},
         {0, 0.70710678f, -0.70710678f}},
        {"held in landscape (top to the left), screen turned 90", 90, 0, -90, 90, {0, 0, 1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        const glm::quat q = cameraRotationFromDevice(c.alpha, c.beta, c.gamma, c.screenAngle);
        expectNear(q * glm::vec3(0, 0, 1), c.forward, std::string(c.what) + ", forward");
        expectNear(q * glm::vec3(0, 1, 0), c.up, std::string(c.what) + ", up");
    }
}

TEST(DeviceOrientation, HeadingIsMeasuredFromWhereThePhonePointedFirst) {
    const glm::quat start = cameraRotationFromDevice(30, 90, 0);
    EXPECT_NEAR(headingOf(start), -30, 1e-3);
    // The first reading looks straight ahead; turning the phone right a quarter turns the view right.
    expectNear(relativeToHeading(start, headingOf(start)) * glm::vec3(0, 0, 1), {0, 0, 1}, "at the start");
    const glm::quat turned = relativeToHeading(cameraRotationFromDevice(30 - 90, 90, 0), headingOf(start));
    expectNear(turned * glm::vec3(0, 0, 1), {1, 0, 0}, "turned right");
    // Flat, looking down, the heading is where the top of the picture points.
    EXPECT_NEAR(headingOf(cameraRotationFromDevice(90, 0, 0)), -90, 1e-3);
}
