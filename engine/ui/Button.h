#pragma once
// A button: clicked when a touch begins and ends on it while it is interactable (see
// EventSystem). A click runs onClick when set; otherwise the operation name goes to the nearest
// ClickHandler component on this object or above it (farther ones get it if it declines).
// The graphic on the same object is shaded while pressed and while not interactable.
#include <functional>
#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/core/Component.h"

namespace engine {

class Graphic;

class Button : public Component {
public:
    Button();
    ~Button() override;
    // Buttons that exist now, so a button remembered across frames can be checked before use.
    static bool exists(const Button* button);

    bool interactable() const { return _interactable; }
    void interactable(bool on) { _interactable = on; }
    // Interactable itself, enabled, active, and no widget group above forbids it.
    bool isInteractable() const;

    std::string operation;  // template field "onClick"
    std::function<void()> onClick;

    glm::vec4 normalColor{1, 1, 1, 1};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Runs the click now (what a completed touch does). Ignored while not interactable.
    void click();

    bool pressed() const { return _pressed; }
    void pressed(bool on) { _pressed = on; }

    void readFields(const nlohmann::json& fields) override;

protected:
    void lateUpdate() override;

private:
    bool _interactable = true;
    bool _pressed = false;
};

}  // namespace engine
