/*
 * Gives each component its own material on construction, so texture() can pass straight through to
 * it, and readFields later fills in the texture.
 */
#include "engine/render/CameraBackground.h"

#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/render/TextureAssets.h"

namespace engine {

ENGINE_COMPONENT(CameraBackground);

CameraBackground::CameraBackground() : _material(std::make_shared<Material>(MaterialKind::CameraBackground)) {
    _material->name = "camera background";
}

void CameraBackground::readFields(const nlohmann::json& f) {
    if (!f.contains("texture")) return;
    const std::string name = json_fields::text(f, "texture", "");
    // An empty name clears the texture without a lookup, and is then logged like a failed one.
    texture(name.empty() ? nullptr : TextureAssets::get(name));
    if (!texture()) Log::error("CameraBackground on " + sceneObject().name() + ": no texture " + f["texture"].dump());
}

}  // namespace engine
