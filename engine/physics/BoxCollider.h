#pragma once
// A box that ray casts can hit: centre and size in the object's own space, so it turns and
// scales with the object's transform.
#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class BoxCollider : public Component {
public:
    BoxCollider();
    ~BoxCollider() override;

    glm::vec3 center{0};
    glm::vec3 size{1};

    // Every collider that exists, in creation order (active or not: ray casts filter).
    static const std::vector<BoxCollider*>& all();

    void readFields(const nlohmann::json& fields) override;
};

}  // namespace engine
