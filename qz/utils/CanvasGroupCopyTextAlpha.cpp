/*
 * Looks up a label and a widget group once at start, then overwrites the group's alpha with the
 * label's every frame, so an alpha set on the group elsewhere does not last.
 */
#include "qz/utils/CanvasGroupCopyTextAlpha.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/WidgetGroup.h"

namespace QZ {

ENGINE_COMPONENT_NAMED(CanvasGroupCopyTextAlpha, "CanvasGroupCopyTextAlpha");

void CanvasGroupCopyTextAlpha::onStart() {
    textLabel = sceneObject().getComponent<engine::TextLabel>();
    group = sceneObject().getComponentInParent<engine::WidgetGroup>();
}

void CanvasGroupCopyTextAlpha::lateUpdate() {
    if (textLabel == nullptr || group == nullptr) return;
    group->alpha(textLabel->color().a);
}

}  // namespace QZ
