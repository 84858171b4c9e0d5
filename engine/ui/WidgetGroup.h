#pragma once
// Settings for a whole subtree of UI: alpha multiplies the drawn alpha of every graphic below,
// interactable false disables the buttons below, blocksRaycasts false hides the subtree from
// the raycaster. Nested groups multiply, up to a group that ignores its parent groups.
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"

namespace engine {

class SceneObject;

class WidgetGroup : public Component {
public:
    float alpha() const { return _alpha; }
    void alpha(float a);  // clamped to 0..1
    bool interactable() const { return _interactable; }
    void interactable(bool on) { _interactable = on; }
    bool blocksRaycasts() const { return _blocksRaycasts; }
    void blocksRaycasts(bool on) { _blocksRaycasts = on; }
    bool ignoreParentGroups() const { return _ignoreParentGroups; }
    void ignoreParentGroups(bool on) { _ignoreParentGroups = on; }

    // What the groups on object and above it allow. Disabled groups count for nothing.
    static float combinedAlpha(const SceneObject& object);
    static bool allowsInteraction(const SceneObject& object);
    static bool allowsRaycasts(const SceneObject& object);

    void readFields(const nlohmann::json& fields) override;

private:
    float _alpha = 1;
    bool _interactable = true;
    bool _blocksRaycasts = true;
    bool _ignoreParentGroups = false;
};

}  // namespace engine
