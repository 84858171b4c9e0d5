// WebXR's viewer poses in the app's AR space: the mirrored axes, and the session's start laid onto
// where the app's camera stood, so photos placed before the session (and restored ones) stay put.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "services/camera/DeviceOrientation.h"
#include "services/camera/WebXrPose.h"

using namespace services;

namespace {

void expectNear(glm::vec3 a, glm::vec3 b, const std::string& what) {
    EXPECT_NEAR(glm::distance(a, b), 0, 1e-4) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ")";
}

// A WebXR orientation (x, y, z, w) turning by degrees about a WebXR axis.
glm::vec4 xrTurn(float degrees, glm::vec3 axis) {
    const glm::quat q = glm::angleAxis(glm::radians(degrees), axis);
    return {q.x, q.y, q.z, q.w};
}

ArPose pose(glm::vec3 position, float headingDegrees, float pitchDegrees = 0) {
    return {position, glm::angleAxis(glm::radians(headingDegrees), glm::vec3(0, 1, 0)) *
                          glm::angleAxis(glm::radians(pitchDegrees), glm::vec3(1, 0, 0))};
}

}  // namespace

TEST(WebXrPose, AViewersRightUpAndForwardAreTheCamerasInTheEnginesAxes) {
    struct Case {
        const char* what;
        glm::vec4 orientation;
        glm::vec3 forward, up, right;  // engine axes: camera looks along +Z
    };
    const Case cases[] = {
        {"no turn: WebXR's viewer looks along -z", {0, 0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        {"a quarter turn to the right (about WebXR's y, clockwise from above)",
         xrTurn(-90, {0, 1, 0}),
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, -1}},
        {"a quarter turn to the left", xrTurn(90, {0, 1, 0}), {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"tilted up 30 degrees (about WebXR's x)",
         xrTurn(30, {1, 0, 0}),
         {0, 0.5f, 0.8660254f},
         {0, 0.8660254f, -0.5f},
         {1, 0, 0}},
        {"rolled 90 degrees to the left (about WebXR's z)", xrTurn(90, {0, 0, 1}), {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        const ArPose p = poseFromWebXr({0, 0, 0}, c.orientation);
        expectNear(p.rotation * glm::vec3(0, 0, 1), c.forward, std::string(c.what) + ", forward");
        expectNear(p.rotation * glm::vec3(0, 1, 0), c.up, std::string(c.what) + ", up");
        expectNear(p.rotation * glm::vec3(1, 0, 0), c.right, std::string(c.what) + ", right");
    }
}

TEST(WebXrPose, PositionsKeepRightAndUpAndTurnWebXrsBackwardIntoTheEnginesForward) {
    expectNear(poseFromWebXr({0.5f, 1.2f, -2}, {0, 0, 0, 1}).position, {0.5f, 1.2f, 2}, "two metres ahead");
    expectNear(poseFromWebXr({0, 0, 3}, {0, 0, 0, 1}).position, {0, 0, -3}, "three metres behind");
}

TEST(WebXrPose, AnOrientationThatIsNoRotationIsNoTurn) {
    for (const glm::vec4& broken : {glm::vec4(0, 0, 0, 0), glm::vec4(NAN, 0, 0, 1)}) {
        const ArPose p = poseFromWebXr({0, 0, 0}, broken);
        expectNear(p.rotation * glm::vec3(0, 0, 1), {0, 0, 1}, "forward");
    }
    // An orientation a little off unit length is a rotation still.
    const ArPose p = poseFromWebXr({0, 0, 0}, 2.0f * xrTurn(-90, {0, 1, 0}));
    expectNear(p.rotation * glm::vec3(0, 0, 1), {1, 0, 0}, "a scaled quarter turn right");
}

TEST(WebXrPose, TheFieldOfViewIsTheProjectionsVerticalAngle) {
    EXPECT_NEAR(fieldOfViewOfProjection(1.0f), 90, 1e-3);
    EXPECT_NEAR(fieldOfViewOfProjection(1 / std::tan(glm::radians(30.0f))), 60, 1e-3);
    EXPECT_EQ(fieldOfViewOfProjection(0), 0);
    EXPECT_EQ(fieldOfViewOfProjection(-1), 0);
    EXPECT_EQ(fieldOfViewOfProjection(NAN), 0);
}

// The session starts where the app's camera stood: its heading (what the device's orientation
// counted from the first reading, which the restored photos are placed by) and its position.
TEST(WebXrPose, TheSessionsFirstPoseIsWhereTheAppsCameraStood) {
    struct Case {
        const char* what;
        ArPose session, app;
    };
    const Case cases[] = {
        {"both at their origins, facing their zero headings", pose({0, 0, 0}, 0), pose({0, 0, 0}, 0)},
        {"the session's space faces elsewhere than the app's", pose({0, 0, 0}, 70), pose({0, 0, 0}, -20)},
        {"the first pose came a step away from the session's origin", pose({0.3f, 0.1f, -0.4f}, 10),
         pose({0, 0, 0}, 0)},
        {"the app's camera was moved (a scripted pose) and looks down", pose({0, 0, 0}, 0, 40),
         pose({1, 0, -1.5f}, 90, 40)},
    };
    for (const Case& c : cases) {
        WebXrSpace space;
        EXPECT_FALSE(space.started());
        space.start(c.session, c.app);
        EXPECT_TRUE(space.started());
        const ArPose first = space.toApp(c.session);
        expectNear(first.position, c.app.position, std::string(c.what) + ", position");
        EXPECT_NEAR(headingOf(first.rotation), headingOf(c.app.rotation), 1e-3) << c.what;
        // The tilt is the phone's own: it comes over as the session measured it.
        EXPECT_NEAR((first.rotation * glm::vec3(0, 0, 1)).y, (c.session.rotation * glm::vec3(0, 0, 1)).y, 1e-4)
            << c.what << ", tilt";
    }
}

TEST(WebXrPose, WalkingAndTurningInTheSessionWalkAndTurnTheAppsCamera) {
    // The session's space faces 70 degrees off the app's; the app's camera stood at (2, 0, 1) facing east.
    WebXrSpace space;
    space.start(pose({0.5f, 0, 0.5f}, 70), pose({2, 0, 1}, 90));
    // A metre along the session's first forward: a metre east in the app's space.
    const glm::vec3 sessionForward = pose({0, 0, 0}, 70).rotation * glm::vec3(0, 0, 1);
    const ArPose walked = space.toApp(pose(glm::vec3(0.5f, 0, 0.5f) + sessionForward, 70));
    expectNear(walked.position, {3, 0, 1}, "a metre ahead");
    // Turned a quarter to the right where it stands: now facing south, a metre to the right of that is west.
    const ArPose turned = space.toApp(pose({0.5f, 0, 0.5f}, 160));
    expectNear(turned.rotation * glm::vec3(0, 0, 1), {0, 0, -1}, "a quarter turn right, forward");
    expectNear(turned.position, {2, 0, 1}, "a quarter turn right, position");
    // Standing up 0.4 m is 0.4 m up in both.
    expectNear(space.toApp(pose({0.5f, 0.4f, 0.5f}, 70)).position, {2, 0.4f, 1}, "standing up");
}
