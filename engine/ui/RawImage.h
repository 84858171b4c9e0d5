#pragma once
// A whole texture (or the part of it uvRect names) on a UI rectangle: camera feeds, photos.
#include <glm/glm.hpp>
#include <memory>

#include "engine/ui/Graphic.h"

namespace engine {

class RawImage : public Graphic {
public:
    const std::shared_ptr<Texture>& texture() const { return _texture; }
    void texture(std::shared_ptr<Texture> t) { _texture = std::move(t); }
    // x, y, width, height in 0..1 texture coordinates; a negative width or height mirrors.
    glm::vec4 uvRect() const { return _uvRect; }
    void uvRect(const glm::vec4& r) { _uvRect = r; }

    // Sizes the rectangle to the texture's pixel size times the uv rectangle (anchors kept).
    void setNativeSize();

    // Without a texture a raw image draws a plain rectangle of its colour.
    void buildMesh(UiMesh& out) const override;
    void readFields(const nlohmann::json& fields) override;

private:
    std::shared_ptr<Texture> _texture;
    glm::vec4 _uvRect{0, 0, 1, 1};
};

}  // namespace engine
