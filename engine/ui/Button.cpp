/*
 * Turns a click into either a callback or a named operation offered up the object tree, and tints
 * the graphic beside it to match its state. click() and lateUpdate() both ask isInteractable(), so
 * the look and the behaviour agree. Constructors and destructors keep a set of live buttons that
 * exists() searches.
 */
#include "engine/ui/Button.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/ui/ClickHandler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/WidgetGroup.h"

namespace engine {
namespace {

// A local static, so the set exists before the first button's constructor needs it.
std::unordered_set<const Button*>& liveButtons() {
    static std::unordered_set<const Button*> set;
    return set;
}

}  // namespace

ENGINE_COMPONENT(Button);

Button::Button() { liveButtons().insert(this); }
Button::~Button() { liveButtons().erase(this); }

// Compares the address without following it, so a pointer to a destroyed button may be passed.
bool Button::exists(const Button* button) { return liveButtons().count(button) > 0; }

bool Button::isInteractable() const {
    const SceneObject& o = sceneObject();
    return _interactable && enabled() && !o.isDestroyed() && o.activeInHierarchy() && WidgetGroup::allowsInteraction(o);
}

void Button::click() {
    if (!isInteractable()) return;
    if (onClick) {
        auto action = onClick;  // the action may replace onClick
        action();
        return;
    }
    if (operation.empty()) return;
    // Starts at the button's own object and goes up to the root. A handler that returns false lets
    // the search go on, and the first to return true ends it.
    for (SceneObject* o = &sceneObject(); o; o = o->parent()) {
        for (const auto& c : o->components()) {
            auto* handler = dynamic_cast<ClickHandler*>(c.get());
            if (handler && handler->handleClick(operation, *this)) return;
        }
    }
    Log::info("Button " + sceneObject().name() + ": nothing handles the operation \"" + operation + "\"");
}

void Button::lateUpdate() {
    // Disabled wins over pressed, so a button that is switched off while held shows the disabled
    // colour.
    if (Graphic* g = sceneObject().getComponent<Graphic>())
        g->tint(!isInteractable() ? disabledColor : _pressed ? pressedColor : normalColor);
}

void Button::readFields(const nlohmann::json& f) {
    _interactable = json_fields::boolean(f, "interactable", _interactable);
    // The "onClick" field fills operation, not the callback of that name; a callback set in code
    // takes precedence over it.
    operation = json_fields::text(f, "onClick", operation);
    normalColor = json_fields::color(f, "normalColor", normalColor);
    pressedColor = json_fields::color(f, "pressedColor", pressedColor);
    disabledColor = json_fields::color(f, "disabledColor", disabledColor);
    enabled(json_fields::boolean(f, "enabled", enabled()));
}

}  // namespace engine
