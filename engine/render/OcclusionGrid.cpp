#include "engine/render/OcclusionGrid.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {
namespace {

// Nothing covers the cell.
constexpr float OPEN = 2.0f;
// A mesh counts as hidden only this far (in window depth) behind what hides it: a 24-bit depth
// buffer steps by 6e-8, and the rasterizer's interpolation rounds too.
constexpr float DEPTH_MARGIN = 1e-5f;
// Pixels an occluder's edges are taken in by, for the rasterizer's rounding at its edges.
constexpr float EDGE_MARGIN = 1.0f;

struct Projected {
    glm::vec2 pixel;
    float depth;  // window depth, 0 at the near plane, 1 at the far one
};

// A point through viewProjection × model into the target's pixels; false when it lies on or
// behind the eye's plane, where it has no place on the screen.
bool project(const glm::mat4& mvp, glm::vec3 p, int width, int height, Projected& out) {
    const glm::vec4 clip = mvp * glm::vec4(p, 1);
    if (!(clip.w > 1e-6f)) return false;
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    out.pixel = {(ndc.x * 0.5f + 0.5f) * static_cast<float>(width), (ndc.y * 0.5f + 0.5f) * static_cast<float>(height)};
    out.depth = ndc.z * 0.5f + 0.5f;
    return true;
}

}  // namespace

void OcclusionGrid::reset(int width, int height) {
    _width = std::max(0, width);
    _height = std::max(0, height);
    _columns = (_width + CELL - 1) / CELL;
    _rows = (_height + CELL - 1) / CELL;
    _depth.assign(static_cast<size_t>(_columns) * static_cast<size_t>(_rows), OPEN);
}

void OcclusionGrid::addQuad(const glm::mat4& viewProjection, const glm::mat4& model) {
    if (_depth.empty()) return;
    const glm::mat4 mvp = viewProjection * model;
    // Bottom-left, top-left, top-right, bottom-right: around the square in turn.
    const glm::vec3 corners[4] = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
    Projected p[4];
    float farthest = 0;
    glm::vec2 low(static_cast<float>(_width), static_cast<float>(_height)), high(0);
    for (int i = 0; i < 4; ++i) {
        if (!project(mvp, corners[i], _width, _height, p[i])) return;
        // Cut by the near or the far plane, the quad does not cover what its corners span.
        if (!(p[i].depth >= 0 && p[i].depth <= 1)) return;
        farthest = std::max(farthest, p[i].depth);
        low = glm::min(low, p[i].pixel);
        high = glm::max(high, p[i].pixel);
    }
    // A plane's window depth is linear across the screen: nowhere on the quad is it farther than
    // at its farthest corner. Its edges, turned to point inwards whichever way the quad winds.
    float area = 0;
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 a = p[i].pixel, b = p[(i + 1) % 4].pixel;
        area += a.x * b.y - a.y * b.x;
    }
    if (!(std::abs(area) > 2 * CELL * CELL)) return;  // nearly edge on, or smaller than a cell
    const float turn = area > 0 ? 1.0f : -1.0f;
    glm::vec3 edges[4];  // inside where dot(edge, (x, y, 1)) >= 0
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 a = p[i].pixel, b = p[(i + 1) % 4].pixel, d = b - a;
        const float length = glm::length(d);
        if (!(length > 0)) return;
        const glm::vec2 normal = glm::vec2(-d.y, d.x) * (turn / length);
        edges[i] = {normal, -glm::dot(normal, a) - EDGE_MARGIN};
    }
    const int cx0 = std::max(0, static_cast<int>(std::floor(low.x / CELL)));
    const int cy0 = std::max(0, static_cast<int>(std::floor(low.y / CELL)));
    const int cx1 = std::min(_columns - 1, static_cast<int>(std::floor(high.x / CELL)));
    const int cy1 = std::min(_rows - 1, static_cast<int>(std::floor(high.y / CELL)));
    const auto inside = [&](float x, float y) {
        for (const glm::vec3& e : edges)
            if (e.x * x + e.y * y + e.z < 0) return false;
        return true;
    };
    for (int cy = cy0; cy <= cy1; ++cy) {
        const float y0 = static_cast<float>(cy * CELL), y1 = static_cast<float>(std::min(_height, (cy + 1) * CELL));
        for (int cx = cx0; cx <= cx1; ++cx) {
            const float x0 = static_cast<float>(cx * CELL), x1 = static_cast<float>(std::min(_width, (cx + 1) * CELL));
            // The quad is convex: with the cell's four corners inside, all of the cell is.
            if (!inside(x0, y0) || !inside(x1, y0) || !inside(x0, y1) || !inside(x1, y1)) continue;
            float& cell = _depth[static_cast<size_t>(cy) * _columns + cx];
            cell = std::min(cell, farthest);
        }
    }
}

bool OcclusionGrid::hides(const glm::mat4& viewProjection, const glm::mat4& model) const {
    if (_depth.empty()) return false;
    const glm::mat4 mvp = viewProjection * model;
    float nearest = 1;
    glm::vec2 low(static_cast<float>(_width), static_cast<float>(_height)), high(0);
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        Projected p;
        if (!project(mvp, corner, _width, _height, p)) return false;
        nearest = std::min(nearest, p.depth);
        low = glm::min(low, p.pixel);
        high = glm::max(high, p.pixel);
    }
    // Wholly off the target is for the view's own culling to say.
    low = glm::max(low, glm::vec2(0));
    high = glm::min(high, glm::vec2(static_cast<float>(_width), static_cast<float>(_height)));
    if (!(low.x < high.x && low.y < high.y)) return false;
    const int cx0 = static_cast<int>(low.x) / CELL, cy0 = static_cast<int>(low.y) / CELL;
    const int cx1 = std::min(_columns - 1, static_cast<int>(high.x) / CELL);
    const int cy1 = std::min(_rows - 1, static_cast<int>(high.y) / CELL);
    const float limit = nearest - DEPTH_MARGIN;
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx)
            if (!(_depth[static_cast<size_t>(cy) * _columns + cx] < limit)) return false;
    return true;
}

}  // namespace engine::detail
