#pragma once
// How a mesh is drawn: a main texture and named colour properties. The drawn colour is
// texture × "_Color" × "Tint" (each white when unset). Opaque materials write depth and ignore
// alpha; transparent ones blend by alpha and are drawn after the opaque ones, back to front.
// Camera-background materials draw their texture over the whole view (see CameraBackground).
// Held through std::shared_ptr; several renderers may share one.
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>

#include "engine/core/EnumNames.h"
#include "engine/render/Texture.h"

namespace engine {

enum class MaterialKind { Opaque, Transparent, CameraBackground };

class Material {
public:
    explicit Material(MaterialKind kind = MaterialKind::Opaque);

    MaterialKind kind() const { return _kind; }
    void kind(MaterialKind k) { _kind = k; }
    std::string name;

    const std::shared_ptr<Texture>& mainTexture() const { return _mainTexture; }
    void mainTexture(std::shared_ptr<Texture> texture) { _mainTexture = std::move(texture); }
    // uv = mesh uv × scale + offset: (scale.x, scale.y, offset.x, offset.y).
    glm::vec4 mainTextureScaleOffset() const { return _scaleOffset; }
    void mainTextureScaleOffset(glm::vec4 st) { _scaleOffset = st; }

    // "_Color" is the main colour. Unset colours read as white.
    void color(const std::string& name, glm::vec4 value) { _colors[name] = value; }
    glm::vec4 color(const std::string& name) const;
    bool hasColor(const std::string& name) const { return _colors.count(name) != 0; }
    glm::vec4 color() const { return color("_Color"); }
    void color(glm::vec4 value) { color("_Color", value); }

    // The colour the shader multiplies the texture by.
    glm::vec4 effectiveColor() const;

private:
    MaterialKind _kind;
    std::shared_ptr<Texture> _mainTexture;
    glm::vec4 _scaleOffset{1, 1, 0, 0};
    std::map<std::string, glm::vec4> _colors;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::MaterialKind, Opaque, Transparent, CameraBackground);
