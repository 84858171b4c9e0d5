/*
 * Turns a camera's settings and its object's pose into matrices, point conversions and rays, and
 * keeps track of the live cameras. The constructor and destructor enter and remove each camera in
 * a shared registry, which main() and allEnabled() search. Sizes come from the render target if
 * one is set and otherwise from the screen, so the aspect, projection and pixel conversions all
 * follow whichever is drawn into. Picking builds on screenToWorldPoint, called once or twice per
 * ray.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/LiveRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/input/Screen.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

using Cameras = LiveRegistry<Camera>;

}  // namespace

ENGINE_COMPONENT(Camera);

Camera::Camera() { Cameras::add(this); }

Camera::~Camera() { Cameras::remove(this); }

void Camera::render() { Renderer::renderCamera(*this); }

int Camera::pixelWidth() const { return _target ? _target->width() : Screen::width(); }
int Camera::pixelHeight() const { return _target ? _target->height() : Screen::height(); }

float Camera::aspect() const {
    const int h = pixelHeight();
    // A target without height gets a square aspect instead of a division by zero.
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

glm::mat4 Camera::viewMatrix() const {
    // Scale of the camera's object does not stretch the view.
    const glm::mat4 cameraToWorld =
        glm::translate(glm::mat4(1.0f), transform().position()) * glm::mat4_cast(transform().rotation());
    return glm::inverse(cameraToWorld);
}

glm::mat4 Camera::projectionMatrix() const {
    const float a = aspect();
    // Keeps the depth range from collapsing: near is at least 0.0001 and far at least 0.1% beyond
    // it. Near 0.3 with far 0.1 gives far 0.3003.
    const float nearPlane = std::max(_nearClip, 1e-4f), farPlane = std::max(_farClip, nearPlane * 1.001f);
    if (_orthographic)
        return glm::orthoLH_NO(-_orthographicSize * a, _orthographicSize * a, -_orthographicSize, _orthographicSize,
                               nearPlane, farPlane);
    return glm::perspectiveLH_NO(glm::radians(std::clamp(_fieldOfView, 0.01f, 179.0f)), a, nearPlane, farPlane);
}

glm::vec3 Camera::worldToScreenPoint(glm::vec3 world) const {
    const glm::vec4 cameraSpace = viewMatrix() * glm::vec4(world, 1.0f);
    const glm::vec4 clip = projectionMatrix() * cameraSpace;
    // In perspective w is the distance along the forward axis, so a point level with the camera
    // has w = 0 and is placed at the view's centre. Behind the camera w is negative and x and y
    // come out mirrored; the negative z returned tells such points apart.
    const glm::vec2 ndc = std::abs(clip.w) > 1e-12f ? glm::vec2(clip) / clip.w : glm::vec2(0);
    return {(ndc.x * 0.5f + 0.5f) * pixelWidth(), (ndc.y * 0.5f + 0.5f) * pixelHeight(), cameraSpace.z};
}

glm::vec3 Camera::screenToWorldPoint(glm::vec3 screen) const {
    const glm::vec2 ndc(screen.x / pixelWidth() * 2 - 1, screen.y / pixelHeight() * 2 - 1);
    glm::vec3 local;
    if (_orthographic) {
        local = {ndc.x * _orthographicSize * aspect(), ndc.y * _orthographicSize, screen.z};
    } else {
        const float tanHalf = std::tan(glm::radians(_fieldOfView) / 2);
        // The view's half height grows with distance: at 60 degrees and z = 10 it is about 5.77,
        // so ndc.y = 0.5 lands about 2.89 units up.
        local = {ndc.x * screen.z * tanHalf * aspect(), ndc.y * screen.z * tanHalf, screen.z};
    }
    return transform().position() + transform().rotation() * local;
}

Ray Camera::screenPointToRay(glm::vec2 pixel) const {
    Ray ray;
    ray.origin = screenToWorldPoint({pixel, _nearClip});
    if (_orthographic) {
        ray.direction = transform().forward();
    } else {
        // Two points on the same pixel, one unit apart in depth, give the direction. Orthographic
        // rays are parallel, so there the forward axis serves for every pixel.
        ray.direction = glm::normalize(screenToWorldPoint({pixel, _nearClip + 1.0f}) - ray.origin);
    }
    return ray;
}

Camera* Camera::main() {
    for (Camera* c : Cameras::all())
        if (c->isActiveAndEnabled() && (c->_main || c->sceneObject().name() == "Main Camera")) return c;
    return nullptr;
}

std::vector<Camera*> Camera::allEnabled() {
    std::vector<Camera*> out;
    for (Camera* c : Cameras::all())
        if (c->isActiveAndEnabled() && !c->sceneObject().isDestroyed()) out.push_back(c);
    // The sort must be stable, so that cameras of equal depth keep their registry order.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->_depth < b->_depth; });
    return out;
}

void Camera::readFields(const nlohmann::json& f) {
    using namespace json_fields;
    _depth = real(f, "depth", _depth);
    if (!named(f, "clearFlags", _clearFlags)) Log::error("Camera: unknown clearFlags " + f["clearFlags"].dump());
    _backgroundColor = color(f, "backgroundColor", _backgroundColor);
    if (auto it = f.find("cullingMask"); it != f.end() && it->is_number_integer())
        _cullingMask = static_cast<uint32_t>(it->get<int64_t>());
    _orthographic = boolean(f, "orthographic", _orthographic);
    _orthographicSize = real(f, "orthographicSize", _orthographicSize);
    _fieldOfView = real(f, "fieldOfView", _fieldOfView);
    _nearClip = real(f, "nearClip", _nearClip);
    _farClip = real(f, "farClip", _farClip);
    _main = boolean(f, "main", _main);
}

}  // namespace engine
