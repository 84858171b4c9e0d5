#pragma once
// Draws a texture over the whole view of its object's camera before the scene: the live camera
// image behind the AR scene. The picture keeps its aspect ratio and is cropped to cover the view.
// Template field: "texture" (an image path under resources, or "builtin:checker").
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace engine {

class CameraBackground : public Component {
public:
    CameraBackground();

    std::shared_ptr<Texture> texture() const { return _material->mainTexture(); }
    void texture(std::shared_ptr<Texture> t) { _material->mainTexture(std::move(t)); }
    // The camera-background material that draws it; Graphics::blit(material, target) copies the
    // live view as the user sees it.
    const std::shared_ptr<Material>& material() const { return _material; }

    void readFields(const nlohmann::json& fields) override;

private:
    std::shared_ptr<Material> _material;
};

}  // namespace engine
