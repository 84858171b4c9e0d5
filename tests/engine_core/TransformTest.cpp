// World placement through parents, re-parenting, and rotations in the left-handed, Y-up frame.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/SceneObject.h"

using namespace engine;

namespace {

// Builds small SceneObject hierarchies, writes local or world values to their transforms and
// checks what reads back on the other side. Vectors go through expectNear, which compares
// component by component against an absolute tolerance. The Euler test needs no scene: it compares
// quaternions, because different angles can describe the same turn.
void expectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-4f) {
    EXPECT_TRUE(glm::all(glm::epsilonEqual(actual, expected, tolerance)))
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", " << expected.y
        << ", " << expected.z << ")";
}

}  // namespace

TEST(Transform, WorldPlacementComposesThroughParents) {
    SceneObject* parent = SceneObject::create("parent");
    parent->transform().localPosition({1, 0, 0});
    parent->transform().localEulerAngles({0, 90, 0});
    parent->transform().localScale({2, 2, 2});
    SceneObject* child = SceneObject::create("child", parent);
    // The parent scales, then turns, then moves: (0, 0, 1) becomes (0, 0, 2), then (2, 0, 0), then
    // (3, 0, 0).
    child->transform().localPosition({0, 0, 1});
    // Turning 90 degrees about Y takes +Z to +X in a left-handed frame.
    expectNear(child->transform().position(), {3, 0, 0});
    expectNear(child->transform().forward(), {1, 0, 0});

    // A world position is taken back through the parent in reverse: (1, 4, 0) less (1, 0, 0) is
    // (0, 4, 0), the turn about Y leaves that alone, and halving gives (0, 2, 0).
    child->transform().position({1, 4, 0});
    expectNear(child->transform().localPosition(), {0, 2, 0});
}

TEST(Transform, ReparentingKeepsOrDropsTheWorldPlacement) {
    SceneObject* a = SceneObject::create("a");
    a->transform().localPosition({5, 0, 0});
    SceneObject* b = SceneObject::create("b");
    b->transform().localPosition({0, 1, 0});
    b->transform().localEulerAngles({0, 0, 30});

    // With true the world placement stays, so the local position has to become (-5, 1, 0).
    b->transform().setParent(&a->transform(), true);
    expectNear(b->transform().position(), {0, 1, 0});
    expectNear(b->transform().eulerAngles(), {0, 0, 30}, 1e-3f);

    SceneObject* c = SceneObject::create("c");
    c->transform().localPosition({0, 1, 0});
    c->transform().setParent(&a->transform(), false);
    expectNear(c->transform().localPosition(), {0, 1, 0});
    expectNear(c->transform().position(), {5, 1, 0});
}

TEST(Transform, EulerAnglesApplyZThenXThenYAndRoundTrip) {
    const glm::vec3 cases[] = {{10, 20, 30}, {80, 200, 5}, {300, 45, 170}, {0, 0, 0}};
    for (glm::vec3 euler : cases) {
        const glm::quat q = Transform::fromEuler(euler);
        const glm::quat manual = glm::angleAxis(glm::radians(euler.y), glm::vec3(0, 1, 0)) *
                                 glm::angleAxis(glm::radians(euler.x), glm::vec3(1, 0, 0)) *
                                 glm::angleAxis(glm::radians(euler.z), glm::vec3(0, 0, 1));
        // q and -q are the same rotation, hence the absolute value of the dot product.
        EXPECT_NEAR(std::abs(glm::dot(q, manual)), 1.0f, 1e-5f);
        const glm::quat back = Transform::fromEuler(Transform::toEuler(q));
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-4f) << euler.x << " " << euler.y << " " << euler.z;
    }
}

TEST(Transform, LookAtPointsForwardWithUpKept) {
    SceneObject* o = SceneObject::create("looker");
    o->transform().position({1, 1, 1});
    o->transform().lookAt({1, 1, 5});
    expectNear(o->transform().forward(), {0, 0, 1});
    o->transform().lookAt({4, 1, 1});
    expectNear(o->transform().forward(), {1, 0, 0});
    expectNear(o->transform().up(), {0, 1, 0});
    expectNear(o->transform().right(), {0, 0, -1});
    // Straight up: still a valid rotation.
    o->transform().lookAt({1, 9, 1});
    // The view direction is now parallel to world up, so right and up have no unique answer and
    // only forward is checked.
    expectNear(o->transform().forward(), {0, 1, 0});
}
