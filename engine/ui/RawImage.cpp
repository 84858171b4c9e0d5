/*
 * Draws a texture, or the part uvRect names, as a single quad: the rectangle's four local corners
 * are taken to screen space and uvRect is passed on unchanged, so mirroring is left to its sign.
 */
#include "engine/ui/RawImage.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureAssets.h"
#include "engine/ui/UiRect.h"

namespace engine {

ENGINE_COMPONENT(RawImage);

void RawImage::setNativeSize() {
    UiRect* r = uiRect();
    if (!r || !_texture) return;
    // A mirrored rectangle has a negative extent, but a size must not: 256 pixels at a uv width of
    // -0.5 give 128.
    r->setSizeWithCurrentAnchors(RectAxis::Horizontal, static_cast<float>(_texture->width()) * std::abs(_uvRect.z));
    r->setSizeWithCurrentAnchors(RectAxis::Vertical, static_cast<float>(_texture->height()) * std::abs(_uvRect.w));
}

void RawImage::buildMesh(UiMesh& out) const {
    UiRect* r = uiRect();
    if (!r) return;
    const glm::vec4 color = drawnColor();
    const Rect area = r->localRect();
    if (color.a <= 0 || area.width <= 0 || area.height <= 0) return;
    // Only a texture with no pixels stops here; a null one goes on and gives the plain rectangle.
    if (_texture && (_texture->width() == 0 || _texture->height() == 0)) return;  // destroyed
    out.texture = _texture;
    out.color = color;
    const glm::mat4 m = r->localToScreen();
    const glm::vec2 local[4] = {area.min(), {area.x, area.y + area.height}, area.max(), {area.x + area.width, area.y}};
    UiQuad q;
    for (int i = 0; i < 4; ++i) q.corners[i] = glm::vec2(m * glm::vec4(local[i], 0, 1));
    q.uvRect = _uvRect;
    out.quads.push_back(q);
}

void RawImage::readFields(const nlohmann::json& f) {
    Graphic::readFields(f);
    _uvRect = json_fields::vec4(f, "uvRect", _uvRect);
    // "texture": an image under the resources folder ("Textures/wall.png") or a built-in one.
    if (auto it = f.find("texture"); it != f.end() && it->is_string() && !it->get<std::string>().empty())
        _texture = TextureAssets::get(it->get<std::string>());
}

}  // namespace engine
