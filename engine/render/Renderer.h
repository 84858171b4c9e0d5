#pragma once
// The frame's rendering, run in the frame loop's Render stage while a GPU context exists:
// the screen starts black, the enabled cameras draw by depth into their targets or the screen,
// then the 2D overlay passes (the UI) draw over the screen.
#include <glm/glm.hpp>

namespace engine {

class Camera;

class Renderer {
public:
    // Adds the frame's rendering to the frame loop (once per run) when the first context appears.
    static void install();
    static void renderFrame();
    // One camera now: clear, background, opaque objects, then transparent ones back to front.
    static void renderCamera(Camera& camera);
    // Objects drawn by the last renderCamera (for tests and benchmarks).
    static int objectsDrawnLastCamera();
};

}  // namespace engine

namespace engine::detail {
// Draw2D's side of the frame: runs the overlay passes over the bound screen.
void runOverlayPasses(int screenWidth, int screenHeight);
// The uv scale/offset that shows a texW x texH picture over a dstW x dstH view keeping its
// aspect ratio, centred and cropped.
glm::vec4 coverScaleOffset(int texW, int texH, int dstW, int dstH);
// a then b: uv -> (uv × a.xy + a.zw) × b.xy + b.zw.
glm::vec4 chainScaleOffset(glm::vec4 a, glm::vec4 b);
// Whether a built-in mesh placed by model lies wholly outside the view of viewProjection (tested
// by its bounding sphere, so what is only near the edge still counts as seen).
bool outsideView(const glm::mat4& viewProjection, const glm::mat4& model);
}  // namespace engine::detail
