#pragma once
// Draws one of the built-in meshes with a material at its object's transform.
// The meshes, in the object's local space (1 unit across, centred on the origin):
//   Quad          the XY square, its front facing -Z (towards a camera looking along +Z at it);
//   TwoSidedQuad  the same square seen from both sides (the back shows the picture mirrored);
//   Disc, Ring    the XY disc of radius 0.5, front facing -Z; the ring keeps radii innerRadius..0.5;
//   Cube          the unit cube.
// uv (0, 0) is the bottom-left of quads and of each cube face.
//
// Template fields: "mesh" ("Quad", "TwoSidedQuad", "Disc", "Ring", "Cube"), "innerRadius",
// "material" ("Opaque" / "Transparent"), "texture" (an image path under resources, e.g.
// "Textures/checker.png", or "builtin:checker"), "color" ([r, g, b, a], 0..1) and "colors"
// ({"Tint": [r, g, b, a]}).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/render/Material.h"

namespace engine {

enum class MeshKind { Quad, TwoSidedQuad, Disc, Ring, Cube };

class MeshRenderer : public Component {
public:
    MeshRenderer();
    ~MeshRenderer() override;

    MeshKind mesh() const { return _mesh; }
    void mesh(MeshKind kind) { _mesh = kind; }
    // Ring only: the inner radius, 0..0.5.
    float innerRadius() const { return _innerRadius; }
    void innerRadius(float r);

    std::shared_ptr<Material> material() const { return _material; }
    void material(std::shared_ptr<Material> material) { _material = std::move(material); }

    // Every live mesh renderer, in creation order.
    static const std::vector<MeshRenderer*>& all();

    void readFields(const nlohmann::json& fields) override;

private:
    MeshKind _mesh = MeshKind::Quad;
    float _innerRadius = 0.4f;
    std::shared_ptr<Material> _material;
};

}  // namespace engine

// The names templates give the meshes ("mesh").
ENGINE_ENUM_NAMES(engine::MeshKind, Quad, TwoSidedQuad, Disc, Ring, Cube);
