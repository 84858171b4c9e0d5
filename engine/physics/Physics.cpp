#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"

namespace engine {
namespace {

bool finite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

// The ray against the box in the box's own space, where it is axis-aligned. The transform is
// affine, so the ray parameter is the same in both spaces: with a unit world direction it is
// the distance.
bool hitBox(const BoxCollider& box, const Ray& ray, RaycastHit& hit) {
    const Transform& t = box.sceneObject().transform();
    const glm::mat4 worldToLocal = t.worldToLocal();
    if (!finite(worldToLocal)) return false;  // a zero scale flattens the box away
    const glm::vec3 origin(worldToLocal * glm::vec4(ray.origin, 1));
    const glm::vec3 dir(worldToLocal * glm::vec4(ray.direction, 0));
    const glm::vec3 half = glm::abs(box.size) * 0.5f;
    const glm::vec3 lo = box.center - half, hi = box.center + half;

    float enter = -std::numeric_limits<float>::infinity(), exit = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    float enterSign = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(dir[i]) < 1e-12f) {
            if (origin[i] < lo[i] || origin[i] > hi[i]) return false;
            continue;
        }
        float near = (lo[i] - origin[i]) / dir[i], far = (hi[i] - origin[i]) / dir[i];
        float sign = -1;  // entering through the low face faces -axis
        if (near > far) {
            std::swap(near, far);
            sign = 1;
        }
        if (near > enter) {
            enter = near;
            enterAxis = i;
            enterSign = sign;
        }
        exit = std::min(exit, far);
        if (exit < enter) return false;
    }
    // Behind the origin, or the origin is inside the box: no surface is crossed going in.
    if (enterAxis < 0 || enter < 0) return false;

    glm::vec3 localNormal(0);
    localNormal[enterAxis] = enterSign;
    const glm::mat3 normalMatrix = glm::transpose(glm::mat3(worldToLocal));
    hit.collider = const_cast<BoxCollider*>(&box);
    hit.object = &box.sceneObject();
    hit.distance = enter;
    hit.point = ray.getPoint(enter);
    hit.normal = glm::normalize(normalMatrix * localNormal);
    return true;
}

bool candidate(const BoxCollider& box, int layerMask) {
    const SceneObject& o = box.sceneObject();
    if (!box.enabled() || o.isDestroyed() || !o.activeInHierarchy()) return false;
    const int layer = o.layer();
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(layerMask) >> layer) & 1u);
}

Ray normalised(const Ray& ray, bool& ok) {
    const float length = glm::length(ray.direction);
    ok = std::isfinite(length) && length > 1e-12f;
    return {ray.origin, ok ? ray.direction / length : ray.direction};
}

}  // namespace

std::vector<RaycastHit> Physics::raycastAll(const Ray& input, float maxDistance, int layerMask) {
    std::vector<RaycastHit> hits;
    bool ok = false;
    const Ray ray = normalised(input, ok);
    if (!ok) return hits;
    for (BoxCollider* box : BoxCollider::all()) {
        RaycastHit hit;
        if (candidate(*box, layerMask) && hitBox(*box, ray, hit) && hit.distance <= maxDistance) hits.push_back(hit);
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

bool Physics::raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    auto hits = raycastAll(ray, maxDistance, layerMask);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

}  // namespace engine
