#pragma once
// The geometry of the built-in meshes (see MeshRenderer.h for their shapes). Front faces wind
// clockwise as seen by a viewer in front of them, the usual rule of a left-handed engine.
#include <cstdint>
#include <vector>

#include "engine/render/MeshRenderer.h"

namespace engine {

struct MeshGeometry {
    std::vector<float> vertices;  // x, y, z, u, v per vertex
    std::vector<uint16_t> indices;
};

MeshGeometry buildMeshGeometry(MeshKind kind, float innerRadius = 0.4f);

}  // namespace engine
