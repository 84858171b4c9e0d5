/*
 * Gathers quads on the CPU and hands them to the render device in batches. All functions share one
 * DrawState: quad() appends vertices and extends or opens a batch, and flush() draws and empties
 * both lists. Quads are accepted between begin() and end(), or while runOverlayPasses runs a pass,
 * and nothing is drawn until the flush that closes or replaces that pass.
 */
#include "engine/render/Draw2D.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

struct DrawState {
    // Four vertices per quad; a batch refers to them by first quad and quad count.
    std::vector<Vertex2D> vertices;
    std::vector<RenderDevice::Batch2D> batches;
    std::vector<std::pair<int, std::function<void(int, int)>>> overlays;
    int nextOverlayId = 1;
    bool drawing = false;
    RenderTarget* target = nullptr;
    int width = 0, height = 0;
    int drawCalls = 0, drawCallsLastFrame = 0;
    bool toldOutside = false;
};

DrawState& drawState() {
    static DrawState s;
    return s;
}

uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void flush() {
    DrawState& s = drawState();
    RenderDevice* d = RenderDevice::get();
    if (d && !s.batches.empty()) {
        int w = 0, h = 0;
        d->bindTarget(s.target, w, h);  // a pass may have drawn elsewhere in between
        d->draw2D(s.vertices.data(), s.vertices.size() / 4, s.batches.data(), s.batches.size(), w, h);
        s.drawCalls += static_cast<int>(s.batches.size());
        gl::check("2D drawing");
    }
    // Emptied even when there was no device to draw with, so old quads cannot turn up in a later
    // pass.
    s.vertices.clear();
    s.batches.clear();
}

}  // namespace

void Draw2D::quad(const Texture* texture, const glm::vec2 corners[4], glm::vec4 uv, glm::vec4 color) {
    DrawState& s = drawState();
    RenderDevice* d = RenderDevice::get();
    if (!s.drawing || !d) {
        if (!s.toldOutside) Log::error("Draw2D::quad outside a drawing pass is ignored");
        // Never reset, so the error is logged once per run, however many quads are dropped.
        s.toldOutside = true;
        return;
    }
    const GLuint handle = d->textureHandle(texture);
    const size_t quadIndex = s.vertices.size() / 4;
    // Only the last batch can grow, because blending depends on order: textures A, A, B, A make
    // three batches. With 8 vertices stored, a new batch starts at quad 2.
    if (s.batches.empty() || s.batches.back().texture != handle) s.batches.push_back({handle, quadIndex, 0});
    ++s.batches.back().quadCount;
    const uint8_t r = toByte(color.r), g = toByte(color.g), b = toByte(color.b), a = toByte(color.a);
    const glm::vec2 uvs[4] = {{uv.x, uv.y}, {uv.x, uv.y + uv.w}, {uv.x + uv.z, uv.y + uv.w}, {uv.x + uv.z, uv.y}};
    for (int i = 0; i < 4; ++i) s.vertices.push_back({corners[i].x, corners[i].y, uvs[i].x, uvs[i].y, r, g, b, a});
}

int Draw2D::addOverlay(std::function<void(int, int)> pass) {
    DrawState& s = drawState();
    const int id = s.nextOverlayId++;
    s.overlays.emplace_back(id, std::move(pass));
    return id;
}

void Draw2D::removeOverlay(int id) {
    std::erase_if(drawState().overlays, [id](auto& o) { return o.first == id; });
}

void Draw2D::begin(RenderTarget* target) {
    DrawState& s = drawState();
    // Quads still waiting belong to the previous target, so they are drawn before it is replaced.
    if (s.drawing) flush();
    s.drawing = true;
    s.target = target;
    if (RenderDevice* d = RenderDevice::get()) d->bindTarget(target, s.width, s.height);
}

void Draw2D::end() {
    DrawState& s = drawState();
    flush();
    s.drawing = false;
    s.target = nullptr;
}

int Draw2D::drawCallsLastFrame() { return drawState().drawCallsLastFrame; }

namespace detail {

void runOverlayPasses(int screenWidth, int screenHeight) {
    DrawState& s = drawState();
    // Drops what begin() and end() drew since the last run, so the count covers just the calls
    // flushed while the passes run.
    s.drawCalls = 0;
    // Because the copy is what runs, an overlay removed by a pass may still be called this frame,
    // and one added waits for the next.
    auto passes = s.overlays;  // a pass may add or remove overlays
    for (auto& [id, pass] : passes) {
        s.drawing = true;
        s.target = nullptr;
        pass(screenWidth, screenHeight);
        flush();
        s.drawing = false;
    }
    s.drawCallsLastFrame = s.drawCalls;
}

}  // namespace detail
}  // namespace engine
