#pragma once
// The UI objects under a screen point: objects with a graphic that is a raycast target, active
// and enabled, not in a subtree whose widget group blocks raycasts, front to back (canvases by
// sorting order, then reverse drawing order).
#include <glm/glm.hpp>
#include <vector>

namespace engine {

class Canvas;
class SceneObject;

class UiRaycaster {
public:
    static std::vector<SceneObject*> raycastAll(glm::vec2 screenPoint);
    static std::vector<SceneObject*> raycast(const Canvas& canvas, glm::vec2 screenPoint);
};

}  // namespace engine
