#pragma once
// What the opaque quads of a camera's frame hide, on a coarse grid over its target: a place full
// of photos pinned one behind the other shows a few dozen of them, and the rest, each a draw the
// GPU would rasterize only to fail its depth test everywhere, need not go to the GPU at all.
//
// Every answer errs on the side of drawing: a cell counts as hidden only where an occluder covers
// all of it, at the occluder's farthest depth; a mesh counts as hidden only when every cell its
// bounds touch lies in front of its nearest point, with room to spare for the depth buffer's
// rounding. So what is left out is what the depth test would have thrown away pixel by pixel.
#include <glm/glm.hpp>
#include <vector>

namespace engine::detail {

class OcclusionGrid {
public:
    // Cells this many pixels on a side.
    static constexpr int CELL = 16;

    // A grid over a target of width × height pixels, nothing hidden yet.
    void reset(int width, int height);
    // An opaque, front-facing Quad placed by model (the unit square in its XY plane) hides what
    // lies behind it from now on. One reaching behind the eye or out of the depth range (where
    // the rasterizer clips it) hides nothing.
    void addQuad(const glm::mat4& viewProjection, const glm::mat4& model);
    // Whether a built-in mesh placed by model (the unit cube around its origin holds it) lies
    // wholly behind what has been added.
    bool hides(const glm::mat4& viewProjection, const glm::mat4& model) const;

private:
    int _width = 0, _height = 0, _columns = 0, _rows = 0;
    // Per cell, the nearest of the farthest depths (window depth, 0 near to 1 far) of the quads
    // covering it whole; above 1 where none does.
    std::vector<float> _depth;
};

}  // namespace engine::detail
