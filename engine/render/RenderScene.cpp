/*
 * Draws a stored list of meshes into a render target, independent of the scene graph. Items
 * gathered by add stay for every later render, which binds the target, derives the view-projection
 * from its size, clears, then draws opaque items as it meets them and sets blended ones aside.
 * Those come last, sorted by view depth, over the finished opaque picture.
 */
#include "engine/render/RenderScene.h"

#include <algorithm>

#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTarget.h"

namespace engine {

glm::mat4 SceneViewpoint::viewMatrix() const {
    // As Camera::viewMatrix, so that both agree to the last bit.
    return glm::inverse(glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation));
}

glm::mat4 SceneViewpoint::projectionMatrix(float aspect) const {
    // Near stays above zero and far beyond near, since the projection divides by their difference:
    // near 0.3 with far 0.1 gives far 0.3003.
    const float nearPlane = std::max(nearClip, 1e-4f), farPlane = std::max(farClip, nearPlane * 1.001f);
    return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f)), aspect, nearPlane, farPlane);
}

void RenderScene::add(MeshKind mesh, std::shared_ptr<Material> material, const glm::mat4& model) {
    // Refusing null here lets render dereference each item's material unchecked.
    if (!material || material->kind() == MaterialKind::CameraBackground) return;
    _items.push_back({mesh, std::move(material), model});
}

bool RenderScene::render(const SceneViewpoint& viewpoint, RenderTarget& target, CameraClearFlags clearFlags,
                         glm::vec4 background) const {
    RenderDevice* d = RenderDevice::get();
    if (!d) return false;
    int w = 0, h = 0;
    d->bindTarget(&target, w, h);
    const glm::mat4 view = viewpoint.viewMatrix();
    const glm::mat4 viewProjection = viewpoint.projectionMatrix(static_cast<float>(w) / std::max(1, h)) * view;

    // glClear obeys the depth mask: with it off, the old depth would survive the clear.
    glDepthMask(GL_TRUE);
    switch (clearFlags) {
        case CameraClearFlags::Skybox:
            glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            d->drawSky(glm::inverse(viewProjection));
            break;
        case CameraClearFlags::SolidColor:
            glClearColor(background.r, background.g, background.b, background.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            break;
        case CameraClearFlags::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); break;
        case CameraClearFlags::Nothing: break;
    }

    auto draw = [&](const Item& item, RenderDevice::MeshBlend blend) {
        const Material& m = *item.material;
        // A negative determinant means the model reverses the winding: scale (-1, 1, 1) gives -1.
        const bool mirrored = glm::determinant(glm::mat3(item.model)) < 0;
        d->drawMesh(item.mesh, 0.4f, viewProjection * item.model, mirrored, d->textureHandle(m.mainTexture().get()),
                    m.mainTextureScaleOffset(), m.effectiveColor(), blend);
    };
    std::vector<std::pair<float, const Item*>> transparent;
    for (const Item& item : _items) {
        if (item.material->kind() == MaterialKind::Transparent)
            transparent.emplace_back((view * item.model[3]).z, &item);
        else draw(item, RenderDevice::MeshBlend::Opaque);
    }
    // View z grows with distance, so depths 2, 5, 5 are drawn as 5, 5, 2, the equal ones in the
    // order added.
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, item] : transparent) draw(*item, RenderDevice::MeshBlend::Alpha);
    gl::check("render scene");
    return true;
}

}  // namespace engine
