/*
 * Wraps a JSON description and works out its root placement once, at construction, following
 * references to other templates. Text goes from parse through fromDescription to the constructor,
 * and instantiate hands the same description to the engine's builder.
 */
#include "qz/assets/TemplateAsset.h"

#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"

namespace QZ {
namespace {

struct Placement {
    glm::vec3 position{0};
    // glm takes w first, so this is the identity rotation.
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1};
};

// Reads the root's placement the way the template builder applies it: a root that stands for
// another template ({"template": "Prefabs/Other", "position": ...}) takes that template's
// placement with its own position on top.
Placement readPlacement(const nlohmann::json& d, int depth) {
    Placement p;
    // The depth limit ends the recursion when templates refer to each other in a circle; the
    // innermost level then gives the default placement.
    if (!d.is_object() || depth > 64) return p;
    if (d.contains("template") && d["template"].is_string()) {
        if (auto nested = engine::Templates::load(d["template"].get<std::string>()))
            p = readPlacement(*nested, depth + 1);
        // The position replaces the nested one and is not added: nested (1, 2, 0) with own (5, 0,
        // 0) gives (5, 0, 0). A rotation or scale beside "template" is not read.
        if (d.contains("position")) p.position = engine::json_fields::vec3(d, "position", p.position);
        return p;
    }
    p.position = engine::json_fields::vec3(d, "position", p.position);
    p.scale = engine::json_fields::vec3(d, "scale", p.scale);
    if (d.contains("rotation")) {
        const auto& r = d["rotation"];
        // Four elements are a quaternion stored as x, y, z, w, reordered here for glm's w-first
        // constructor: [0, 0, 0, 1] is the identity. Other forms are read as Euler angles.
        if (r.is_array() && r.size() == 4 && r[3].is_number())
            p.rotation =
                glm::normalize(glm::quat(r[3].get<float>(), r[0].get<float>(), r[1].get<float>(), r[2].get<float>()));
        else p.rotation = engine::Transform::fromEuler(engine::json_fields::vec3(d, "rotation", {}));
    }
    return p;
}

}  // namespace

std::shared_ptr<const TemplateAsset> TemplateAsset::parse(std::string_view pText, std::string pName) {
    auto parsed = nlohmann::json::parse(pText.begin(), pText.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        engine::Log::error("[TemplateAsset](parse) Not a template (a JSON object): " + pName);
        return nullptr;
    }
    return fromDescription(std::make_shared<const nlohmann::json>(std::move(parsed)), std::move(pName));
}

std::shared_ptr<const TemplateAsset> TemplateAsset::fromDescription(std::shared_ptr<const nlohmann::json> pDescription,
                                                                    std::string pName) {
    if (!pDescription) return nullptr;
    return std::make_shared<const TemplateAsset>(std::move(pDescription), std::move(pName));
}

TemplateAsset::TemplateAsset(std::shared_ptr<const nlohmann::json> pDescription, std::string pName)
    : _description(std::move(pDescription)), _name(std::move(pName)) {
    // Reads the member because the parameter has already been moved from. The description must not
    // be null here; fromDescription stops that case.
    const Placement p = readPlacement(*_description, 0);
    _localPosition = p.position;
    _localRotation = p.rotation;
    _localScale = p.scale;
}

engine::SceneObject* TemplateAsset::instantiate(engine::SceneObject* pParent) const {
    return engine::Templates::build(*_description, pParent);
}

}  // namespace QZ
