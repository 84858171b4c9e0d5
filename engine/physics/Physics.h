#pragma once
// Ray casts against the box colliders of active objects. A ray that starts inside a box does
// not hit that box. Distances are world units along the ray's (unit) direction.
#include <limits>
#include <vector>

#include "engine/physics/Ray.h"

namespace engine {

class BoxCollider;
class SceneObject;

struct RaycastHit {
    BoxCollider* collider = nullptr;
    SceneObject* object = nullptr;
    glm::vec3 point{0};
    glm::vec3 normal{0};  // of the face hit, world space, unit length
    float distance = 0;
};

class Physics {
public:
    // The nearest hit within maxDistance on the layers in layerMask (bit n = layer n).
    static bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = ~0);
    // Every hit, nearest first.
    static std::vector<RaycastHit> raycastAll(const Ray& ray,
                                              float maxDistance = std::numeric_limits<float>::infinity(),
                                              int layerMask = ~0);
};

}  // namespace engine
