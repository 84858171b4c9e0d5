// Ray casts against box colliders: oriented and scaled boxes, nearest hits, what is left out.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/input/Screen.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "support/Frames.h"

using namespace engine;

namespace {

// Each test places box colliders with box() and asks the static Physics::raycast or raycastAll
// what a ray meets. A query takes no scene argument and considers the colliders that exist at that
// moment, so boxes left from an earlier step can answer a later ray. The table test therefore
// destroys its box after every case, while the exclusion test relies on its boxes staying and
// takes them out one after another. Distances are measured to the surface, so a unit box centred
// at 5 is hit at 4.5.
BoxCollider* box(const std::string& name, glm::vec3 position, glm::vec3 euler = {}, glm::vec3 scale = {1, 1, 1},
                 glm::vec3 size = {1, 1, 1}, SceneObject* parent = nullptr) {
    SceneObject* o = SceneObject::create(name, parent);
    o->transform().localPosition(position);
    o->transform().localEulerAngles(euler);
    o->transform().localScale(scale);
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    return c;
}

const Ray forward{{0, 0, 0}, {0, 0, 1}};

}  // namespace

TEST(RaycastTest, OrientedAndScaledBoxesAreHitWhereTheirSurfaceIs) {
    // The ray goes through the centre of a plate 0.1 thick turned by 45 degrees, so it meets the
    // face 0.05 / cos 45 = 0.0707 before the centre, at about 4.929.
    const float diagonal = 0.05f / std::cos(glm::radians(45.0f));
    struct Case {
        const char* what;
        // Scale multiplies the collider's size: a unit box at 5 scaled by 4 in depth reaches 2 to
        // the front and is hit at 3. The centre offset moves the box inside its object, so an
        // offset of 1 gives 5 + 1 - 0.5 = 5.5.
        glm::vec3 position, euler, scale, size, center;
        // The long bar covers x from -0.5 to 3.5, so a ray at x = 3 hits it; turned by 90 degrees
        // it covers only 1.4 to 1.6 and the same ray misses.
        Ray ray;
        bool hits;
        // Distance and normal are read only when a hit is expected; cases that miss fill them with
        // zeros.
        float distance;
        glm::vec3 normal;
    } cases[] = {
        {"straight ahead", {0, 0, 5}, {}, {1, 1, 1}, {1, 1, 1}, {}, forward, true, 4.5f, {0, 0, -1}},
        {"offset centre", {0, 0, 5}, {}, {1, 1, 1}, {1, 1, 1}, {0, 0, 1}, forward, true, 5.5f, {0, 0, -1}},
        {"thin frame turned 45 degrees",
         {0, 0, 5},
         {0, 45, 0},
         {1, 1, 1},
         {2, 2, 0.1f},
         {},
         forward,
         true,
         5 - diagonal,
         {-std::sqrt(0.5f), 0, -std::sqrt(0.5f)}},
        {"long bar across the ray",
         {1.5f, 0, 5},
         {},
         {1, 1, 1},
         {4, 0.2f, 0.2f},
         {},
         {{3, 0, 0}, {0, 0, 1}},
         true,
         4.9f,
         {0, 0, -1}},
        {"the same bar turned along the ray",
         {1.5f, 0, 5},
         {0, 90, 0},
         {1, 1, 1},
         {4, 0.2f, 0.2f},
         {},
         {{3, 0, 0}, {0, 0, 1}},
         false,
         0,
         {}},
        {"scaled wide", {0, 0, 5}, {}, {4, 1, 1}, {1, 1, 1}, {}, {{1.5f, 0, 0}, {0, 0, 1}}, true, 4.5f, {0, 0, -1}},
        {"scaled deep", {0, 0, 5}, {}, {1, 1, 4}, {1, 1, 1}, {}, forward, true, 3, {0, 0, -1}},
        {"from the side", {0, 0, 5}, {}, {1, 1, 1}, {1, 1, 1}, {}, {{-10, 0, 5}, {1, 0, 0}}, true, 9.5f, {-1, 0, 0}},
        {"unnormalised direction",
         {0, 0, 5},
         {},
         {1, 1, 1},
         {1, 1, 1},
         {},
         {{0, 0, 0}, {0, 0, 8}},
         true,
         4.5f,
         {0, 0, -1}},
        {"passing beside", {0, 0, 5}, {}, {1, 1, 1}, {1, 1, 1}, {}, {{0.6f, 0, 0}, {0, 0, 1}}, false, 0, {}},
        {"behind the origin", {0, 0, -5}, {}, {1, 1, 1}, {1, 1, 1}, {}, forward, false, 0, {}},
        {"starting inside", {0, 0, 0}, {}, {1, 1, 1}, {1, 1, 1}, {}, forward, false, 0, {}},
        {"flattened to nothing", {0, 0, 5}, {}, {1, 1, 0}, {1, 1, 1}, {}, forward, false, 0, {}},
        {"zero direction", {0, 0, 5}, {}, {1, 1, 1}, {1, 1, 1}, {}, {{0, 0, 0}, {0, 0, 0}}, false, 0, {}},
    };
    for (const Case& c : cases) {
        BoxCollider* collider = box(c.what, c.position, c.euler, c.scale, c.size);
        // box() takes no centre, so it is set here, before the ray is cast.
        collider->center = c.center;
        RaycastHit hit;
        // Stops the test on a mismatch, so the fields of hit are not examined after an unexpected
        // miss.
        ASSERT_EQ(Physics::raycast(c.ray, hit), c.hits) << c.what;
        if (c.hits) {
            EXPECT_EQ(hit.collider, collider) << c.what;
            EXPECT_EQ(hit.object, &collider->sceneObject()) << c.what;
            EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.what;
            // The distance is in world units whatever the length of the direction: (0, 0, 8) still
            // gives 4.5. The zero direction expects no hit and so never reaches this normalize,
            // which would divide by zero.
            const glm::vec3 expectedPoint = c.ray.origin + glm::normalize(c.ray.direction) * c.distance;
            EXPECT_NEAR(glm::distance(hit.point, expectedPoint), 0, 1e-4f) << c.what;
            // The length of the difference checks the normal's direction and its unit length
            // together.
            EXPECT_NEAR(glm::distance(hit.normal, c.normal), 0, 1e-4f) << c.what;
        }
        // Without this the box would stay in the way of the next case's ray.
        SceneObject::destroy(&collider->sceneObject());
        testing_support::runFrame();
    }
}

TEST(RaycastTest, ABoxUnderATurnedParentFollowsIt) {
    SceneObject* pivot = SceneObject::create("pivot");
    BoxCollider* child = box("child", {0, 0, 5}, {}, {1, 1, 1}, {1, 1, 1}, pivot);
    RaycastHit hit;
    // Shows the box is in the way before the turn, so that the miss below is due to the parent.
    EXPECT_TRUE(Physics::raycast(forward, hit));
    pivot->transform().localEulerAngles({0, 90, 0});  // the child swings round to +x
    EXPECT_FALSE(Physics::raycast(forward, hit));
    ASSERT_TRUE(Physics::raycast({{0, 0, 0}, {1, 0, 0}}, hit));
    EXPECT_EQ(hit.collider, child);
    // The child's centre is now at (5, 0, 0) and its near face half a unit closer.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
}

// The boxes are created out of order, far, near, middle, so neither creation order nor its reverse
// would pass.
TEST(RaycastTest, TheNearestHitWinsAndRaycastAllListsThemInOrder) {
    BoxCollider* far = box("far", {0, 0, 9});
    BoxCollider* near = box("near", {0, 0, 3});
    BoxCollider* middle = box("middle", {0, 0, 6});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(forward, hit));
    EXPECT_EQ(hit.collider, near);
    auto all = Physics::raycastAll(forward);
    // Must stop the test on a wrong size, as the elements are indexed next.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider, near);
    EXPECT_EQ(all[1].collider, middle);
    EXPECT_EQ(all[2].collider, far);
    // The near faces lie at 2.5, 5.5 and 8.5. A limit of 6 lets the middle box in, though it
    // reaches back to 6.5.
    EXPECT_EQ(Physics::raycastAll(forward, 6).size(), 2u) << "within the maximum distance only";
    // The nearest face is at 2.5, beyond the limit of 2.
    EXPECT_FALSE(Physics::raycast(forward, hit, 2));
}

// The steps build on each other: each one takes out the box in front, so the ray reaches the next,
// and nothing taken out comes back except the group.
TEST(RaycastTest, InactiveObjectsDisabledCollidersAndMaskedLayersAreNotHit) {
    BoxCollider* first = box("first", {0, 0, 3});
    BoxCollider* second = box("second", {0, 0, 6});
    SceneObject* group = SceneObject::create("group");
    BoxCollider* third = box("third", {0, 0, 9}, {}, {1, 1, 1}, {1, 1, 1}, group);
    RaycastHit hit;

    first->sceneObject().setActive(false);
    ASSERT_TRUE(Physics::raycast(forward, hit));
    EXPECT_EQ(hit.collider, second);

    // Only the collider is switched off; its object stays active.
    second->enabled(false);
    ASSERT_TRUE(Physics::raycast(forward, hit));
    EXPECT_EQ(hit.collider, third);

    group->setActive(false);  // inactive through its parent
    EXPECT_FALSE(Physics::raycast(forward, hit));

    group->setActive(true);
    third->sceneObject().layer(8);
    // The mask has one bit per layer, so this one admits every layer but 8 and the next admits
    // layer 8 alone.
    EXPECT_FALSE(Physics::raycast(forward, hit, 100, ~(1 << 8)));
    ASSERT_TRUE(Physics::raycast(forward, hit, 100, 1 << 8));
    EXPECT_EQ(hit.collider, third);

    // Destroying the group takes its child along. The first box is still inactive and the second
    // still disabled, so nothing is left to hit.
    SceneObject::destroy(group);
    EXPECT_FALSE(Physics::raycast(forward, hit)) << "destroyed this frame: already out";
    testing_support::runFrame();
    EXPECT_FALSE(Physics::raycast(forward, hit));
}

TEST(RaycastTest, ACameraRayThroughAScreenPointHitsWhatIsDrawnThere) {
    // The size has to be set before points are converted, since pixel positions depend on it.
    Screen::size(1080, 1920);
    SceneObject* eye = SceneObject::create("Main Camera");
    eye->transform().localPosition({0, 1, -10});
    auto* camera = eye->addComponent<Camera>();
    BoxCollider* photo = box("photo", {2, 1, 0}, {}, {1, 1, 1}, {1, 1, 0.05f});
    const glm::vec3 onScreen = camera->worldToScreenPoint({2, 1, 0});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(camera->screenPointToRay({onScreen.x, onScreen.y}), hit));
    EXPECT_EQ(hit.collider, photo);
    // On the front face, on the line from the eye to the box's centre.
    EXPECT_NEAR(hit.point.z, -0.025f, 1e-4f);
    // The line from the eye moves 2 sideways over a depth of 10. The front face is at depth 9.975,
    // so x there is 1.995.
    EXPECT_NEAR(hit.point.x, 2 * (10 - 0.025f) / 10, 1e-4f);
    // Eye and box are both at height 1, so the ray stays level.
    EXPECT_NEAR(hit.point.y, 1, 1e-4f);
    // The centre ray runs along x = 0, while the box starts at x = 1.5.
    EXPECT_FALSE(Physics::raycast(camera->screenPointToRay({540, 960}), hit))
        << "the centre of the screen looks past it";
}
