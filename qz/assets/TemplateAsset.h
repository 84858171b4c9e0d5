#pragma once
// A scene-object template held in memory: the object description the engine's template builder
// takes (engine/core/Templates.h), wherever it was read from (the resources folder or an asset
// bundle). The asset manager caches one per name and builds instances from it; the local
// placement of the template's root is read once, so a recycled instance can be put back where a
// fresh one would stand.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine {
class SceneObject;
}

namespace QZ {

class TemplateAsset {
public:
    // nullptr (and a log line naming pName) when pText is not a JSON object.
    static std::shared_ptr<const TemplateAsset> parse(std::string_view pText, std::string pName);
    // nullptr for a null description.
    static std::shared_ptr<const TemplateAsset> fromDescription(std::shared_ptr<const nlohmann::json> pDescription,
                                                                std::string pName);

    TemplateAsset(std::shared_ptr<const nlohmann::json> pDescription, std::string pName);

    const std::string& name() const { return _name; }
    const nlohmann::json& description() const { return *_description; }

    // The root's local placement as the template gives it (zero, identity and one when unset).
    glm::vec3 localPosition() const { return _localPosition; }
    glm::quat localRotation() const { return _localRotation; }
    glm::vec3 localScale() const { return _localScale; }

    // A new tree under pParent (a root of the active scene when none); nullptr when the
    // description cannot be built.
    engine::SceneObject* instantiate(engine::SceneObject* pParent = nullptr) const;

private:
    std::shared_ptr<const nlohmann::json> _description;
    std::string _name;
    glm::vec3 _localPosition{0};
    glm::quat _localRotation{1, 0, 0, 0};
    glm::vec3 _localScale{1};
};

}  // namespace QZ
