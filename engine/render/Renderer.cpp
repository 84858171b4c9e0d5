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

void draw(RenderDevice& d, const DrawItem& item, const glm::mat4& viewProjection, RenderDevice::MeshBlend blend) {
    const Material& m = *item.renderer->material();
    const bool mirrored = glm::determinant(glm::mat3(item.model)) < 0;
    d.drawMesh(item.renderer->mesh(), item.renderer->innerRadius(), viewProjection * item.model, mirrored,
               d.textureHandle(m.mainTexture().get()), m.mainTextureScaleOffset(), m.effectiveColor(), blend);
}

}  // namespace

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
        case CameraClearFlags::Skybox:
            glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            d->drawSky(glm::inverse(viewProjection));
            break;
        case CameraClearFlags::SolidColor: {
            const glm::vec4 c = camera.backgroundColor();
            glClearColor(c.r, c.g, c.b, c.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            break;
        }
        case CameraClearFlags::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); break;
        case CameraClearFlags::Nothing: break;
    }

    if (auto* background = camera.sceneObject().getComponent<CameraBackground>();
        background && background->enabled() && background->texture()) {
        const Material& m = *background->material();
        const Texture& t = *m.mainTexture();
        const glm::vec4 st =
            detail::chainScaleOffset(detail::coverScaleOffset(t.width(), t.height(), w, h), m.mainTextureScaleOffset());
        d->drawFullScreen(d->textureHandle(&t), st, m.effectiveColor(), false);
    }

    std::vector<DrawItem> opaque, transparent;
    const uint32_t mask = camera.cullingMask();
    for (MeshRenderer* r : MeshRenderer::all()) {
        if (!r->isActiveAndEnabled() || !r->material()) continue;
        const int layer = r->sceneObject().layer();
        if (layer < 0 || layer > 31 || !(mask & (1u << layer))) continue;
        const glm::mat4 model = r->transform().localToWorld();
        const float depth = (view * model[3]).z;
        (r->material()->kind() == MaterialKind::Transparent ? transparent : opaque).push_back({r, model, depth});
    }
    // Blended objects go back to front so that nearer ones blend over farther ones.
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    for (const DrawItem& item : opaque) draw(*d, item, viewProjection, RenderDevice::MeshBlend::Opaque);
    for (const DrawItem& item : transparent) draw(*d, item, viewProjection, RenderDevice::MeshBlend::Alpha);
    drawnLastCamera() = static_cast<int>(opaque.size() + transparent.size());
    gl::check("camera");
}

int Renderer::objectsDrawnLastCamera() { return drawnLastCamera(); }

}  // namespace engine
