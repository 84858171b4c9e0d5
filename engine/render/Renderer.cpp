#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/GpuContext.h"
#include "engine/render/MeshRenderer.h"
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

RenderDevice::MeshDraw meshDraw(RenderDevice& d, const DrawItem& item, const glm::mat4& viewProjection) {
    const Material& m = *item.renderer->material();
    return {item.renderer->mesh(),
            item.renderer->innerRadius(),
            viewProjection * item.model,
            glm::determinant(glm::mat3(item.model)) < 0,
            d.textureHandle(m.mainTexture().get()),
            m.mainTextureScaleOffset(),
            m.effectiveColor()};
}

}  // namespace

namespace detail {

// The built-in meshes all fit in the unit cube around the origin: its corners are this far out.
constexpr float MESH_BOUNDING_RADIUS = 0.8660254f;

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

namespace {}  // namespace

namespace detail {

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

    std::vector<DrawItem> opaque, transparent;
    const uint32_t mask = camera.cullingMask();
    for (MeshRenderer* r : MeshRenderer::all()) {
        if (!r->isActiveAndEnabled() || !r->material()) continue;
        const int layer = r->sceneObject().layer();
        if (layer < 0 || layer > 31 || !(mask & (1u << layer))) continue;
        const glm::mat4 model = r->transform().localToWorld();
        // What this camera cannot see costs nothing: not even the vertices go to the GPU.
        if (detail::outsideView(viewProjection, model)) continue;
        const float depth = (view * model[3]).z;
        (r->material()->kind() == MaterialKind::Transparent ? transparent : opaque).push_back({r, model, depth});
    }
    // Opaque objects go front to back, so that what is hidden behind a nearer one fails the
    // depth test before it is shaded; equal depths keep one texture together.
    std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.renderer->material()->mainTexture() < b.renderer->material()->mainTexture();
    });
    // Blended objects go back to front so that nearer ones blend over farther ones.
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    std::vector<RenderDevice::MeshDraw> draws;
    draws.reserve(std::max(opaque.size(), transparent.size()));
    for (const DrawItem& item : opaque) draws.push_back(meshDraw(*d, item, viewProjection));
    d->drawMeshes(draws.data(), draws.size(), RenderDevice::MeshBlend::Opaque);
    // The sky goes behind the opaque meshes, where they left it room: nothing is shaded twice.
    // A camera background covers the sky's part, so the two never meet.
    if (camera.clearFlags() == CameraClearFlags::Skybox && !drewBackground) d->drawSky(glm::inverse(viewProjection));
    draws.clear();
    for (const DrawItem& item : transparent) draws.push_back(meshDraw(*d, item, viewProjection));
    d->drawMeshes(draws.data(), draws.size(), RenderDevice::MeshBlend::Alpha);
    drawnLastCamera() = static_cast<int>(opaque.size() + transparent.size());
    gl::check("camera");
}

int Renderer::objectsDrawnLastCamera() { return drawnLastCamera(); }

}  // namespace engine
