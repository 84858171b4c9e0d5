#pragma once
// Screen-space drawing for the UI: textured, tinted quads in target pixels (bottom-left origin,
// y up), alpha-blended in submission order, with no depth test. Quads are batched: consecutive
// quads with the same texture go in one draw call.
//
// Overlay passes run every frame after the cameras that draw to the screen, in the order added;
// quads are only accepted while a pass (or an explicit begin/end) is running.
#include <functional>
#include <glm/glm.hpp>

namespace engine {

class RenderTarget;
class Texture;

struct Draw2D {
    // corners: bottom-left, top-left, top-right, bottom-right. uvRect: u, v, width, height.
    static void quad(const Texture* texture /*nullptr = white*/, const glm::vec2 corners[4], glm::vec4 uvRect,
                     glm::vec4 color);
    // Returns an id for removeOverlay.
    static int addOverlay(std::function<void(int targetWidth, int targetHeight)> pass);
    static void removeOverlay(int id);

    // Drawing outside the overlay passes (into a render target, nullptr = the screen).
    static void begin(RenderTarget* target);
    static void end();
    // Quads submitted since the last flush (for tests and benchmarks).
    static int drawCallsLastFrame();
};

}  // namespace engine
