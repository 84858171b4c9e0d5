/*
 * Keeps each mesh renderer in a registry from construction to destruction and fills its fields
 * from a template's JSON. Reading builds a fresh material and swaps it in at the end, so one
 * shared with other renderers is left as it was. Unknown names are logged and reading goes on with
 * the next field.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/LiveRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/render/TextureAssets.h"

namespace engine {
namespace {

using MeshRenderers = LiveRegistry<MeshRenderer>;

}  // namespace

ENGINE_COMPONENT(MeshRenderer);

MeshRenderer::MeshRenderer() : _material(std::make_shared<Material>()) { MeshRenderers::add(this); }

MeshRenderer::~MeshRenderer() { MeshRenderers::remove(this); }

// At 0.5 the inner radius meets the disc's outer one, so 0.7 is stored as 0.5.
void MeshRenderer::innerRadius(float r) { _innerRadius = std::clamp(r, 0.0f, 0.5f); }

const std::vector<MeshRenderer*>& MeshRenderer::all() { return MeshRenderers::all(); }

void MeshRenderer::readFields(const nlohmann::json& f) {
    using namespace json_fields;
    const std::string where = "MeshRenderer on " + sceneObject().name() + ": ";
    if (!named(f, "mesh", _mesh)) Log::error(where + "unknown mesh " + f["mesh"].dump());
    innerRadius(real(f, "innerRadius", _innerRadius));
    auto m = std::make_shared<Material>();
    // The camera image's material is the camera background's own: a template cannot ask for it.
    MaterialKind kind = m->kind();
    if (named(f, "material", kind, {MaterialKind::Opaque, MaterialKind::Transparent})) m->kind(kind);
    else Log::error(where + "unknown material " + f["material"].dump());
    if (f.contains("texture")) {
        const std::string name = text(f, "texture", "");
        m->mainTexture(name.empty() ? nullptr : TextureAssets::get(name));
        // An empty name skips the lookup above and is logged just like one that gives no texture.
        if (!m->mainTexture()) Log::error(where + "no texture " + f["texture"].dump());
    }
    if (f.contains("color")) m->color("_Color", color(f, "color", glm::vec4(1.0f)));
    // Read after "color", so a "_Color" entry in here replaces that value.
    if (auto it = f.find("colors"); it != f.end() && it->is_object())
        for (auto c = it->begin(); c != it->end(); ++c) m->color(c.key(), color(*it, c.key().c_str(), glm::vec4(1.0f)));
    _material = std::move(m);
}

}  // namespace engine
