#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/GpuContext.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/OcclusionGrid.h"
#include "engine/render/RenderDevice.h"

namespace engine {
namespace {

int& drawnLastCamera() {
    static int n = 0;
    return n;
}

struct DrawItem {
    MeshRenderer* renderer;
    glm::mat4 model;
    float depth;  // camera-space z of the object's origin
};

RenderDevice::MeshDraw meshDraw(RenderDevice& d, const DrawItem& item, const glm::mat4& viewProjection,
                                glm::vec2 pixelsPerClipUnit) {
    const Material& m = *item.renderer->material();
    const Texture* texture = m.mainTexture().get();
    return {item.renderer->mesh(),
            item.renderer->innerRadius(),
            viewProjection * item.model,
            glm::determinant(glm::mat3(item.model)) < 0,
            d.textureHandle(texture,
                            detail::leastTexelsPerPixel(viewProjection, item.model, pixelsPerClipUnit,
                                                        item.renderer->mesh(), texture, m.mainTextureScaleOffset())),
            m.mainTextureScaleOffset(),
            m.effectiveColor()};
}

}  // namespace

namespace detail {

// The built-in meshes all fit in the unit cube around the origin: its corners are this far out.
constexpr float MESH_BOUNDING_RADIUS = 0.8660254f;

float leastTexelsPerPixel(const glm::mat4& viewProjection, const glm::mat4& model, glm::vec2 pixelsPerClipUnit,
                          MeshKind mesh, const Texture* texture, glm::vec4 uvScaleOffset) {
    if (!texture || texture->width() == 0 || !texture->mipmaps()) return 0;
    const float sx = glm::length(glm::vec3(model[0])), sy = glm::length(glm::vec3(model[1]));
    const float scale = std::max({sx, sy, glm::length(glm::vec3(model[2]))});
    // The nearest the mesh comes to the eye, where it is drawn largest.
    const float nearest = (viewProjection * model[3]).w - MESH_BOUNDING_RADIUS * scale;
    if (!(nearest > 0) || !(scale > 0)) return 0;
    // Texels per world unit, the least in any direction along the surface: the flat meshes
    // spread u along their x and v along their y; a cube's faces turn, so its largest side counts.
    const float texelsU = static_cast<float>(texture->width()) * std::abs(uvScaleOffset.x);
    const float texelsV = static_cast<float>(texture->height()) * std::abs(uvScaleOffset.y);
    const float density = mesh == MeshKind::Cube ? std::min(texelsU, texelsV) / scale
                                                 : std::min(sx > 0 ? texelsU / sx : 0, sy > 0 ? texelsV / sy : 0);
    // A step d in the world moves the clip point (x/w) by (row0·d − (x/w) row3·d) / w, and |x/w|
    // is at most 1 on screen: a world unit spans at most |row0 − n row3| / w of clip space.
    const glm::mat4 t = glm::transpose(viewProjection);
    const auto reach = [&](const glm::vec4& row) {
        const glm::vec3 r(row), depth(t[3]);
        return std::sqrt(glm::dot(r, r) + 2 * std::abs(glm::dot(r, depth)) + glm::dot(depth, depth));
    };
    const float pixelsPerUnit =
        std::max(reach(t[0]) * pixelsPerClipUnit.x, reach(t[1]) * pixelsPerClipUnit.y) / nearest;
    return pixelsPerUnit > 0 ? density / pixelsPerUnit : 0;
}

bool quadFacesAway(const glm::mat4& viewProjection, const glm::mat4& model, glm::vec2 pixelsPerClipUnit) {
    // The quad's first triangle (bottom-left, top-left, top-right) as the rasterizer winds it.
    const glm::mat4 mvp = viewProjection * model;
    const glm::vec4 a = mvp * glm::vec4(-0.5f, -0.5f, 0, 1), b = mvp * glm::vec4(-0.5f, 0.5f, 0, 1),
                    c = mvp * glm::vec4(0.5f, 0.5f, 0, 1);
    // Partly behind the eye, it is clipped first: left to the rasterizer.
    if (a.w <= 0 || b.w <= 0 || c.w <= 0) return false;
    const glm::vec2 pa = glm::vec2(a) / a.w * pixelsPerClipUnit, pb = glm::vec2(b) / b.w * pixelsPerClipUnit,
                    pc = glm::vec2(c) / c.w * pixelsPerClipUnit;
    const float area = (pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x);  // counter-clockwise > 0
    // Its front winds clockwise on screen, counter-clockwise when mirrored; nearly edge on, it
    // is left to the rasterizer, whose rounding may see it the other way.
    const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
    return mirrored ? area < -1.0f : area > 1.0f;
}

bool outsideView(const glm::mat4& viewProjection, const glm::mat4& model) {
    const glm::vec3 centre = model[3];
    const float scale = std::max(
        {glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
    const float radius = MESH_BOUNDING_RADIUS * scale;
    // The clip volume's six planes, each a combination of the matrix's rows (-w <= x, y, z <= w).
    const glm::mat4 m = glm::transpose(viewProjection);
    const glm::vec4 planes[6] = {m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1], m[3] + m[2], m[3] - m[2]};
    for (const glm::vec4& plane : planes) {
        const float length = glm::length(glm::vec3(plane));
        if (length <= 0) continue;
        if (glm::dot(glm::vec3(plane), centre) + plane.w < -radius * length) return true;
    }
    return false;
}

}  // namespace detail

namespace detail {

void gatherAlike(std::vector<RenderDevice::MeshDraw>& draws) {
    // Opaque meshes cover each other by the depth test alone, so their order changes no pixel
    // (short of two at the very same depth): drawing all that look alike together makes a
    // thousand pins a few instanced draws, and each kind still goes front to back, led by the
    // kind whose nearest one is nearest.
    struct Key {
        MeshKind kind;
        int ring;
        bool mirrored;
        GLuint texture;
        bool operator==(const Key&) const = default;
    };
    std::vector<Key> kinds;
    std::vector<size_t> kindOf(draws.size());
    for (size_t i = 0; i < draws.size(); ++i) {
        const RenderDevice::MeshDraw& d = draws[i];
        const Key key{d.kind, d.kind == MeshKind::Ring ? static_cast<int>(std::lround(d.innerRadius * 1000)) : 0,
                      d.mirrored, d.texture};
        // Most frames hold a handful of kinds: a look from the back finds the usual one at once.
        size_t k = kinds.size();
        for (size_t j = kinds.size(); j-- > 0;)
            if (kinds[j] == key) {
                k = j;
                break;
            }
        if (k == kinds.size()) kinds.push_back(key);
        kindOf[i] = k;
    }
    if (kinds.size() <= 1) return;
    std::vector<size_t> start(kinds.size() + 1, 0);
    for (size_t k : kindOf) ++start[k + 1];
    for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    std::vector<RenderDevice::MeshDraw> gathered(draws.size());
    for (size_t i = 0; i < draws.size(); ++i) gathered[start[kindOf[i]]++] = draws[i];
    draws = std::move(gathered);
}

glm::vec4 coverScaleOffset(int texW, int texH, int dstW, int dstH) {
    if (texW <= 0 || texH <= 0 || dstW <= 0 || dstH <= 0) return {1, 1, 0, 0};
    const float source = static_cast<float>(texW) / texH, view = static_cast<float>(dstW) / dstH;
    if (source > view) {
        const float part = view / source;  // the middle part of the width shows
        return {part, 1, (1 - part) / 2, 0};
    }
    const float part = source / view;
    return {1, part, 0, (1 - part) / 2};
}

glm::vec4 chainScaleOffset(glm::vec4 a, glm::vec4 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.x + b.z, a.w * b.y + b.w};
}

}  // namespace detail

void Renderer::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    FrameLoop::addSystem(FrameStage::Render, [] {
        if (GpuContext::current()) renderFrame();
    });
}

void Renderer::renderFrame() {
    RenderDevice* d = RenderDevice::get();
    if (!d) return;
    int w = 0, h = 0;
    d->bindTarget(nullptr, w, h);
    // Every frame starts from black, so what a frame shows never depends on the one before.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (Camera* camera : Camera::allEnabled()) renderCamera(*camera);
    d->bindTarget(nullptr, w, h);
    detail::runOverlayPasses(w, h);
    gl::check("frame");
}

void Renderer::renderCamera(Camera& camera) {
    RenderDevice* d = RenderDevice::get();
    drawnLastCamera() = 0;
    if (!d) {
        static bool told = false;
        if (!told) Log::error("Camera " + camera.sceneObject().name() + " cannot render: no GPU context");
        told = true;
        return;
    }
    int w = 0, h = 0;
    d->bindTarget(camera.targetTexture().get(), w, h);
    const glm::mat4 view = camera.viewMatrix();
    const glm::mat4 viewProjection = camera.projectionMatrix() * view;

    glDepthMask(GL_TRUE);
    switch (camera.clearFlags()) {
        case CameraClearFlags::Skybox: glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); break;
        case CameraClearFlags::SolidColor: {
            const glm::vec4 c = camera.backgroundColor();
            glClearColor(c.r, c.g, c.b, c.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            break;
        }
        case CameraClearFlags::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); break;
        case CameraClearFlags::Nothing: break;
    }

    bool drewBackground = false;
    if (auto* background = camera.sceneObject().getComponent<CameraBackground>();
        background && background->enabled() && background->texture()) {
        const Material& m = *background->material();
        const Texture& t = *m.mainTexture();
        const glm::vec4 st =
            detail::chainScaleOffset(detail::coverScaleOffset(t.width(), t.height(), w, h), m.mainTextureScaleOffset());
        d->drawFullScreen(d->textureHandle(&t), st, m.effectiveColor(), false);
        drewBackground = true;
    }

    // Clip space spans 2 across the viewport.
    const glm::vec2 pixelsPerClipUnit(static_cast<float>(w) / 2, static_cast<float>(h) / 2);
    std::vector<DrawItem> opaque, transparent;
    const uint32_t mask = camera.cullingMask();
    for (MeshRenderer* r : MeshRenderer::all()) {
        if (!r->isActiveAndEnabled() || !r->material()) continue;
        const int layer = r->sceneObject().layer();
        if (layer < 0 || layer > 31 || !(mask & (1u << layer))) continue;
        const glm::mat4 model = r->transform().localToWorld();
        // What this camera cannot see costs nothing: not even the vertices go to the GPU.
        if (detail::outsideView(viewProjection, model)) continue;
        // Nor does a quad it sees from behind, which the rasterizer would drop whole: its
        // texture need not be held for the frame.
        if (r->mesh() == MeshKind::Quad && detail::quadFacesAway(viewProjection, model, pixelsPerClipUnit)) continue;
        const float depth = (view * model[3]).z;
        (r->material()->kind() == MaterialKind::Transparent ? transparent : opaque).push_back({r, model, depth});
    }
    // Opaque objects go front to back, so that what is hidden behind a nearer one fails the
    // depth test before it is shaded; equal depths keep one texture together.
    std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.renderer->material()->mainTexture() < b.renderer->material()->mainTexture();
    });
    // Front to back, each opaque object is left out when the opaque quads before it hide it
    // whole, and hides what lies behind it in turn; the blended ones are tested against them all.
    static detail::OcclusionGrid hidden;
    hidden.reset(w, h);
    size_t kept = 0;
    for (const DrawItem& item : opaque) {
        if (hidden.hides(viewProjection, item.model)) continue;
        if (item.renderer->mesh() == MeshKind::Quad) hidden.addQuad(viewProjection, item.model);
        opaque[kept++] = item;
    }
    opaque.resize(kept);
    std::erase_if(transparent, [&](const DrawItem& item) { return hidden.hides(viewProjection, item.model); });
    // Blended objects go back to front so that nearer ones blend over farther ones.
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    std::vector<RenderDevice::MeshDraw> draws;
    draws.reserve(std::max(opaque.size(), transparent.size()));
    for (const DrawItem& item : opaque) draws.push_back(meshDraw(*d, item, viewProjection, pixelsPerClipUnit));
    detail::gatherAlike(draws);
    d->drawMeshes(draws.data(), draws.size(), RenderDevice::MeshBlend::Opaque);
    // The sky goes behind the opaque meshes, where they left it room: nothing is shaded twice.
    // A camera background covers the sky's part, so the two never meet.
    if (camera.clearFlags() == CameraClearFlags::Skybox && !drewBackground) d->drawSky(glm::inverse(viewProjection));
    draws.clear();
    for (const DrawItem& item : transparent) draws.push_back(meshDraw(*d, item, viewProjection, pixelsPerClipUnit));
    d->drawMeshes(draws.data(), draws.size(), RenderDevice::MeshBlend::Alpha);
    drawnLastCamera() = static_cast<int>(opaque.size() + transparent.size());
    gl::check("camera");
}

int Renderer::objectsDrawnLastCamera() { return drawnLastCamera(); }

}  // namespace engine
