#pragma once
// A camera: looks along its object's +Z (left-handed, Y up) and draws the objects on the layers
// of its culling mask into its target render target, or the screen. Each frame the renderer
// draws the enabled cameras of active objects in increasing depth; render() draws one now.
//
// Screen points are pixels of the camera's target (or the screen) from the bottom-left, y up.
//
// Camera::main(): the first enabled camera, in creation order, whose object is active and is
// named "Main Camera" or whose mainCamera flag is set (template field "main": true).
//
// Template fields: "depth", "clearFlags" ("Skybox", "SolidColor", "DepthOnly", "Nothing"),
// "backgroundColor" [r, g, b, a], "cullingMask" (integer), "orthographic", "orthographicSize",
// "fieldOfView", "nearClip", "farClip", "main".
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/physics/Ray.h"
#include "engine/render/RenderTarget.h"

namespace engine {

// Skybox clears to a vertical sky gradient; SolidColor to backgroundColor; DepthOnly keeps the
// colour and clears depth; Nothing clears neither.
enum class CameraClearFlags { Skybox, SolidColor, DepthOnly, Nothing };

class Camera : public Component {
public:
    Camera();
    ~Camera() override;

    float depth() const { return _depth; }
    void depth(float d) { _depth = d; }
    CameraClearFlags clearFlags() const { return _clearFlags; }
    void clearFlags(CameraClearFlags f) { _clearFlags = f; }
    glm::vec4 backgroundColor() const { return _backgroundColor; }
    void backgroundColor(glm::vec4 c) { _backgroundColor = c; }
    // Bit n set: objects on layer n are drawn.
    uint32_t cullingMask() const { return _cullingMask; }
    void cullingMask(uint32_t mask) { _cullingMask = mask; }

    bool orthographic() const { return _orthographic; }
    void orthographic(bool on) { _orthographic = on; }
    // Half the view's height in world units.
    float orthographicSize() const { return _orthographicSize; }
    void orthographicSize(float s) { _orthographicSize = s; }
    // Vertical, in degrees.
    float fieldOfView() const { return _fieldOfView; }
    void fieldOfView(float degrees) { _fieldOfView = degrees; }
    float nearClip() const { return _nearClip; }
    void nearClip(float d) { _nearClip = d; }
    float farClip() const { return _farClip; }
    void farClip(float d) { _farClip = d; }

    std::shared_ptr<RenderTarget> targetTexture() const { return _target; }
    void targetTexture(std::shared_ptr<RenderTarget> target) { _target = std::move(target); }

    bool mainCamera() const { return _main; }
    void mainCamera(bool on) { _main = on; }

    // Draws this camera now (its background, then its objects) into its target or the screen.
    // Needs a GPU context; without one it logs once and draws nothing.
    void render();

    // Size of what the camera draws into, in pixels.
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    glm::mat4 viewMatrix() const;        // world -> camera (camera space: +Z forward)
    glm::mat4 projectionMatrix() const;  // camera space -> GL clip space
    // The ray from the camera through a screen pixel, in world space; it starts on the near plane.
    Ray screenPointToRay(glm::vec2 pixel) const;
    // x, y: screen pixels; z: distance in front of the camera along its forward axis.
    glm::vec3 worldToScreenPoint(glm::vec3 world) const;
    // The inverse: (x, y) pixels and z world units in front of the camera.
    glm::vec3 screenToWorldPoint(glm::vec3 screen) const;

    static Camera* main();
    // Enabled cameras of active objects, by depth (ties in creation order).
    static std::vector<Camera*> allEnabled();

    void readFields(const nlohmann::json& fields) override;

private:
    float _depth = 0;
    CameraClearFlags _clearFlags = CameraClearFlags::Skybox;
    glm::vec4 _backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    uint32_t _cullingMask = 0xFFFFFFFFu;
    bool _orthographic = false;
    float _orthographicSize = 5;
    float _fieldOfView = 60;
    float _nearClip = 0.3f;
    float _farClip = 1000;
    std::shared_ptr<RenderTarget> _target;
    bool _main = false;
};

}  // namespace engine

// The names templates give the clear flags ("clearFlags").
ENGINE_ENUM_NAMES(engine::CameraClearFlags, Skybox, SolidColor, DepthOnly, Nothing);
