#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/core/JsonFields.h"
#include "engine/render/TextureAssets.h"

namespace engine {
namespace {

std::vector<MeshRenderer*>& renderers() {
    static std::vector<MeshRenderer*> list;
    return list;
}

}  // namespace

ENGINE_COMPONENT(MeshRenderer);

bool meshKindFromName(const std::string& name, MeshKind& out) {
    static const std::pair<const char*, MeshKind> names[] = {{"Quad", MeshKind::Quad},
                                                             {"TwoSidedQuad", MeshKind::TwoSidedQuad},
                                                             {"Disc", MeshKind::Disc},
                                                             {"Ring", MeshKind::Ring},
                                                             {"Cube", MeshKind::Cube}};
    for (auto& [n, kind] : names)
        if (name == n) {
            out = kind;
            return true;
        }
    return false;
}

MeshRenderer::MeshRenderer() : _material(std::make_shared<Material>()) { renderers().push_back(this); }

MeshRenderer::~MeshRenderer() { std::erase(renderers(), this); }

void MeshRenderer::innerRadius(float r) { _innerRadius = std::clamp(r, 0.0f, 0.5f); }

const std::vector<MeshRenderer*>& MeshRenderer::all() { return renderers(); }

void MeshRenderer::readFields(const nlohmann::json& f) {
    using namespace json_fields;
    const std::string where = "MeshRenderer on " + sceneObject().name() + ": ";
    if (f.contains("mesh")) {
        const std::string name = text(f, "mesh", "");
        if (!meshKindFromName(name, _mesh)) Log::error(where + "unknown mesh " + f["mesh"].dump());
    }
    innerRadius(real(f, "innerRadius", _innerRadius));
    auto m = std::make_shared<Material>();
    if (f.contains("material")) {
        const std::string kind = text(f, "material", "");
        if (kind == "Transparent") m->kind(MaterialKind::Transparent);
        else if (kind != "Opaque") Log::error(where + "unknown material " + f["material"].dump());
    }
    if (f.contains("texture")) {
        const std::string name = text(f, "texture", "");
        m->mainTexture(name.empty() ? nullptr : TextureAssets::get(name));
        if (!m->mainTexture()) Log::error(where + "no texture " + f["texture"].dump());
    }
    if (f.contains("color")) m->color("_Color", color(f, "color", glm::vec4(1.0f)));
    if (auto it = f.find("colors"); it != f.end() && it->is_object())
        for (auto c = it->begin(); c != it->end(); ++c) m->color(c.key(), color(*it, c.key().c_str(), glm::vec4(1.0f)));
    _material = std::move(m);
}

}  // namespace engine
