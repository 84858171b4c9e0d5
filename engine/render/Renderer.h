#pragma once
// The frame's rendering, run in the frame loop's Render stage while a GPU context exists:
// the screen starts black, the enabled cameras draw by depth into their targets or the screen,
// then the 2D overlay passes (the UI) draw over the screen.
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/RenderDevice.h"

namespace engine {

class Camera;
class Texture;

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
// The fewest texels of texture (its uv rectangle's) one screen pixel can cover where a built-in
// mesh placed by model is drawn largest (at its nearest to the eye): a lower bound, 0 when none
// can be given (no mipmaps, the mesh reaching behind the eye).
float leastTexelsPerPixel(const glm::mat4& viewProjection, const glm::mat4& model, glm::vec2 pixelsPerClipUnit,
                          MeshKind mesh, const Texture* texture, glm::vec4 uvScaleOffset);
// Whether a Quad placed by model is seen from behind through viewProjection (with room to spare:
// nearly edge on, or reaching behind the eye, it is not), so that the rasterizer would cull it.
bool quadFacesAway(const glm::mat4& viewProjection, const glm::mat4& model, glm::vec2 pixelsPerClipUnit);
// Reorders opaque draws so that those with the same mesh, winding and texture stand together
// (each kind keeping its order), kinds in the order of their first draw.
void gatherAlike(std::vector<RenderDevice::MeshDraw>& draws);
}  // namespace engine::detail
