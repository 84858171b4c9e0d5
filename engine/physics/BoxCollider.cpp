/*
 * Lists each collider in BoxColliders from construction to destruction, which is where ray casts
 * find it, and fills its fields from JSON.
 */
#include "engine/physics/BoxCollider.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/LiveRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"

namespace engine {
namespace {

using BoxColliders = LiveRegistry<BoxCollider>;

glm::vec3 readVec3(const nlohmann::json& f, const char* key, glm::vec3 fallback) {
    auto it = f.find(key);
    // A missing key or a wrong length such as [1, 2] gives the whole fallback, never a mix of old
    // and new axes.
    if (it == f.end() || !it->is_array() || it->size() != 3) return fallback;
    for (const auto& v : *it)
        if (!v.is_number()) return fallback;
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}

}  // namespace

ENGINE_COMPONENT(BoxCollider);

BoxCollider::BoxCollider() { BoxColliders::add(this); }
BoxCollider::~BoxCollider() { BoxColliders::remove(this); }

const std::vector<BoxCollider*>& BoxCollider::all() { return BoxColliders::all(); }

void BoxCollider::readFields(const nlohmann::json& f) {
    // The present value is the fallback, so a field left out keeps what it had.
    center = readVec3(f, "center", center);
    size = readVec3(f, "size", size);
    if (auto it = f.find("enabled"); it != f.end() && it->is_boolean()) enabled(it->get<bool>());
}

}  // namespace engine
