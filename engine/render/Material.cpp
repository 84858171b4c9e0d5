/*
 * Looks up named colours with white as the fallback, so an unset factor leaves the product
 * unchanged.
 */
#include "engine/render/Material.h"

namespace engine {

Material::Material(MaterialKind kind) : _kind(kind) {}

glm::vec4 Material::color(const std::string& name) const {
    auto it = _colors.find(name);
    return it == _colors.end() ? glm::vec4(1.0f) : it->second;
}

glm::vec4 Material::effectiveColor() const { return color("_Color") * color("Tint"); }

}  // namespace engine
