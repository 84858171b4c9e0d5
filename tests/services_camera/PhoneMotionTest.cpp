// Walking and turning the AR camera from held keys and drags.
#include <gtest/gtest.h>

#include "services/camera/PhoneMotion.h"

using namespace services;

namespace {

// Checks PhoneMotion through what it returns: held keys are plain flags, drags go through turn(),
// and step() takes the current pose and a time in seconds and gives back the next pose. Each case
// starts with a new PhoneMotion, so no heading or held key carries over. Vectors are compared by
// the distance between them.
void expectNear(glm::vec3 a, glm::vec3 b, const char* what) {
    EXPECT_NEAR(glm::distance(a, b), 0, 1e-4) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ")";
}

}  // namespace

TEST(PhoneMotion, HeldDirectionsWalkLevelAlongTheHeadingAtWalkingSpeed) {
    struct Case {
        const char* what;
        void (*hold)(PhoneMotion&);
        glm::vec3 moved;  // after one second, heading +Z
    };
    const float v = PhoneMotion::WALK_SPEED;
    // Forward and right together must give (v, 0, v) / √2, whose length is v again; simply adding
    // the two directions would walk about 1.41 times too fast.
    const Case cases[] = {
        {"forward", [](PhoneMotion& m) { m.forward = true; }, {0, 0, v}},
        {"back", [](PhoneMotion& m) { m.back = true; }, {0, 0, -v}},
        {"right", [](PhoneMotion& m) { m.right = true; }, {v, 0, 0}},
        {"left", [](PhoneMotion& m) { m.left = true; }, {-v, 0, 0}},
        {"up", [](PhoneMotion& m) { m.up = true; }, {0, v, 0}},
        {"down", [](PhoneMotion& m) { m.down = true; }, {0, -v, 0}},
        {"forward and back cancel", [](PhoneMotion& m) { m.forward = m.back = true; }, {0, 0, 0}},
        {"diagonals are no faster", [](PhoneMotion& m) { m.forward = m.right = true; },
         glm::vec3(v, 0, v) / std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        PhoneMotion motion;
        c.hold(motion);
        // Starting away from the origin shows that step() adds to the position it is given.
        const ArPose after = motion.step(ArPose{{1, 2, 3}, {}}, 1.0f);
        expectNear(after.position - glm::vec3(1, 2, 3), c.moved, c.what);
    }
}

TEST(PhoneMotion, DragsTurnRightAndLookDownAndWalkingFollowsTheHeadingOnly) {
    PhoneMotion motion;
    motion.turn(90 / PhoneMotion::DEGREES_PER_PIXEL, 0);  // a quarter turn to the right
    expectNear(motion.rotation() * glm::vec3(0, 0, 1), {1, 0, 0}, "heading +X");
    motion.turn(0, 30 / PhoneMotion::DEGREES_PER_PIXEL);  // tilt down 30°
    const glm::vec3 look = motion.rotation() * glm::vec3(0, 0, 1);
    // sin 30° is 0.5, so the view drops by half. The level part, cos 30° ≈ 0.87, still lies along
    // +X, hence the bound of 0.8 below.
    EXPECT_NEAR(look.y, -0.5f, 1e-4) << "looking down";
    EXPECT_GT(look.x, 0.8f);
    motion.forward = true;
    const ArPose after = motion.step({}, 2.0f);
    expectNear(after.position, {2 * PhoneMotion::WALK_SPEED, 0, 0}, "walks level, not into the ground");
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // ignored.
    EXPECT_NEAR(glm::abs(glm::dot(after.rotation, motion.rotation())), 1, 1e-5);

    motion.turn(0, 1000);
    EXPECT_FLOAT_EQ(motion.pitch(), PhoneMotion::MAX_PITCH);
}

TEST(PhoneMotion, TurningGoesOnFromWhereThePhonePoints) {
    PhoneMotion motion;
    ArPose pose;
    // Heading times tilt, in this order: the other way round the heading's axis would itself be
    // tilted, and -40 and 20 would not read back.
    pose.rotation = glm::angleAxis(glm::radians(-40.0f), glm::vec3(0, 1, 0)) *
                    glm::angleAxis(glm::radians(20.0f), glm::vec3(1, 0, 0));
    motion.adopt(pose);
    EXPECT_NEAR(motion.yaw(), -40, 1e-3);
    EXPECT_NEAR(motion.pitch(), 20, 1e-3);
    expectNear(motion.rotation() * glm::vec3(0, 0, 1), pose.rotation * glm::vec3(0, 0, 1), "same view");
    const ArPose still = motion.step(pose, 0.5f);
    expectNear(still.position, pose.position, "nothing held, nothing moves");
}
