#pragma once
// A second scene, apart from the scene graph: a fixed set of meshes that no camera of the frame
// draws, rendered on demand from a viewpoint into a render target. A generated camera picture is
// made this way; because the view and projection are built exactly as a Camera builds them, a
// picture rendered from a camera's pose lines up with what that camera draws.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

class RenderTarget;

// Where the scene is seen from: a perspective camera standing at position, turned by rotation
// (looking along its +Z), with a vertical field of view in degrees.
struct SceneViewpoint {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    float fieldOfView = 60;
    float nearClip = 0.3f, farClip = 1000;

    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix(float aspect) const;
};

class RenderScene {
public:
    struct Item {
        MeshKind mesh = MeshKind::Quad;
        std::shared_ptr<Material> material;
        glm::mat4 model{1};
    };

    // Opaque and transparent materials as in the scene graph; camera-background ones are skipped.
    void add(MeshKind mesh, std::shared_ptr<Material> material, const glm::mat4& model);
    const std::vector<Item>& items() const { return _items; }

    // Cleared as clearFlags says (Skybox: the sky gradient by view direction), then the opaque
    // items in the order added (add them near to far: hidden pixels are then never shaded), then
    // the transparent ones back to front. Needs a GPU context; false without one.
    bool render(const SceneViewpoint& viewpoint, RenderTarget& target,
                CameraClearFlags clearFlags = CameraClearFlags::Skybox, glm::vec4 background = {0, 0, 0, 1}) const;

private:
    std::vector<Item> _items;
};

}  // namespace engine
