/*
 * Works out the colour a widget is drawn with and reads the fields common to drawing widgets from
 * JSON.
 */
#include "engine/ui/Graphic.h"

#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/WidgetGroup.h"

namespace engine {

UiRect* Graphic::uiRect() const { return sceneObject().getComponent<UiRect>(); }

glm::vec4 Graphic::drawnColor() const {
    glm::vec4 c = _color * _tint;
    // Opacities multiply: own alpha 0.8, tint 0.5 and groups 0.5 draw at 0.2.
    c.a *= WidgetGroup::combinedAlpha(sceneObject());
    return c;
}

void Graphic::readFields(const nlohmann::json& f) {
    _color = json_fields::color(f, "color", _color);
    _raycastTarget = json_fields::boolean(f, "raycastTarget", _raycastTarget);
    enabled(json_fields::boolean(f, "enabled", enabled()));
}

}  // namespace engine
