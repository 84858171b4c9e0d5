/*
 * Builds vertex and index lists on the CPU for the built-in shapes. buildMeshGeometry starts with
 * empty lists and appends one shape through addVertex, whose returned indices the triangles are
 * made of. Square faces go through addFace, which fixes the winding by its corner order; discs and
 * rings go through addFlatTriangle, which measures the winding and corrects it. Vertices must be
 * added before their triangles, because addFlatTriangle reads the positions back.
 */
#include "engine/render/BuiltinMeshes.h"

#include <cmath>
#include <glm/glm.hpp>
#include <utility>

namespace engine {
namespace {

constexpr int CIRCLE_SEGMENTS = 64;

uint16_t addVertex(MeshGeometry& g, glm::vec3 p, glm::vec2 uv) {
    // Taken before the insert: with 10 floats stored, two vertices exist and the new one gets
    // index 2. Indices are 16-bit, so a mesh can hold at most 65536 vertices.
    const auto index = static_cast<uint16_t>(g.vertices.size() / 5);
    g.vertices.insert(g.vertices.end(), {p.x, p.y, p.z, uv.x, uv.y});
    return index;
}

// A square face of the given centre, seen from outside along -normal with right and up as its
// screen axes; corners bottom-left, top-left, top-right, bottom-right.
void addFace(MeshGeometry& g, glm::vec3 centre, glm::vec3 right, glm::vec3 up) {
    const uint16_t bl = addVertex(g, centre - right * 0.5f - up * 0.5f, {0, 0});
    const uint16_t tl = addVertex(g, centre - right * 0.5f + up * 0.5f, {0, 1});
    const uint16_t tr = addVertex(g, centre + right * 0.5f + up * 0.5f, {1, 1});
    const uint16_t br = addVertex(g, centre + right * 0.5f - up * 0.5f, {1, 0});
    g.indices.insert(g.indices.end(), {bl, tl, tr, bl, tr, br});
}

// A triangle in the XY plane, wound to face -Z.
void addFlatTriangle(MeshGeometry& g, uint16_t a, uint16_t b, uint16_t c) {
    auto at = [&](uint16_t i) { return glm::vec2(g.vertices[i * size_t{5}], g.vertices[i * size_t{5} + 1]); };
    const glm::vec2 ab = at(b) - at(a), ac = at(c) - at(a);
    // A positive cross product means counter-clockwise with x right and y up, which is how a
    // viewer on the -Z side sees the plane. For (0,0), (1,0), (0,1) it is 1, so b and c are
    // swapped.
    if (ab.x * ac.y - ab.y * ac.x > 0) std::swap(b, c);
    g.indices.insert(g.indices.end(), {a, b, c});
}

glm::vec3 onCircle(int i, float radius) {
    const float angle = 2.0f * 3.14159265358979f * static_cast<float>(i) / CIRCLE_SEGMENTS;
    return {std::cos(angle) * radius, std::sin(angle) * radius, 0};
}

glm::vec2 flatUv(glm::vec3 p) { return {p.x + 0.5f, p.y + 0.5f}; }

}  // namespace

MeshGeometry buildMeshGeometry(MeshKind kind, float innerRadius) {
    MeshGeometry g;
    switch (kind) {
        case MeshKind::Quad: addFace(g, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}); break;
        case MeshKind::TwoSidedQuad:
            addFace(g, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
            // The back: the same corners and uvs, wound the other way, so the picture shows
            // mirrored from behind as a print on glass would.
            for (int i = 0; i < 6; i += 3) {
                const uint16_t a = g.indices[static_cast<size_t>(i)], b = g.indices[static_cast<size_t>(i) + 1],
                               c = g.indices[static_cast<size_t>(i) + 2];
                // Swapping the last two corners reverses the winding: triangle 0, 1, 2 gains the
                // back 0, 2, 1. The loop stops at 6 because the list grows as it runs.
                g.indices.insert(g.indices.end(), {a, c, b});
            }
            break;
        case MeshKind::Disc: {
            const uint16_t centre = addVertex(g, {0, 0, 0}, {0.5f, 0.5f});
            for (int i = 0; i < CIRCLE_SEGMENTS; ++i) addVertex(g, onCircle(i, 0.5f), flatUv(onCircle(i, 0.5f)));
            // The centre is vertex 0 and the rim is 1 to 64. The modulo closes the circle: segment
            // 63 joins vertex 64 to vertex 1.
            for (int i = 0; i < CIRCLE_SEGMENTS; ++i)
                addFlatTriangle(g, centre, static_cast<uint16_t>(1 + i),
                                static_cast<uint16_t>(1 + (i + 1) % CIRCLE_SEGMENTS));
            break;
        }
        case MeshKind::Ring: {
            for (int i = 0; i < CIRCLE_SEGMENTS; ++i) {
                addVertex(g, onCircle(i, innerRadius), flatUv(onCircle(i, innerRadius)));
                addVertex(g, onCircle(i, 0.5f), flatUv(onCircle(i, 0.5f)));
            }
            for (int i = 0; i < CIRCLE_SEGMENTS; ++i) {
                // Inner and outer vertices alternate, so step i has its inner one at 2i and its
                // outer one at 2i + 1. The last segment wraps to 0 and 1.
                const auto in0 = static_cast<uint16_t>(2 * i), out0 = static_cast<uint16_t>(2 * i + 1);
                const auto in1 = static_cast<uint16_t>(2 * ((i + 1) % CIRCLE_SEGMENTS));
                const auto out1 = static_cast<uint16_t>(in1 + 1);
                addFlatTriangle(g, in0, out0, out1);
                addFlatTriangle(g, in0, out1, in1);
            }
            break;
        }
        case MeshKind::Cube: {
            // Right = up × forward for a viewer looking at the face (forward = -normal).
            const glm::vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
            for (const glm::vec3& n : normals) {
                // The top and bottom faces need another up axis: with Y the cross product below
                // would be zero and the face would collapse.
                const glm::vec3 up = std::abs(n.y) > 0.5f ? glm::vec3(0, 0, n.y) : glm::vec3(0, 1, 0);
                const glm::vec3 right = glm::cross(up, -n);
                addFace(g, n * 0.5f, right, up);
            }
            break;
        }
    }
    return g;
}

}  // namespace engine
