#pragma once
// Makes a widget group follow the alpha of a text label: fading the label fades everything the
// group covers with it. The label is the one on this object; the group is the nearest on this
// object or above it. Without either, the component does nothing.
#include "engine/core/Component.h"

namespace engine {
class TextLabel;
class WidgetGroup;
}  // namespace engine

namespace QZ {

class CanvasGroupCopyTextAlpha : public engine::Component {
public:
    engine::TextLabel* textLabel = nullptr;
    engine::WidgetGroup* group = nullptr;

protected:
    void onStart() override;
    // After every update of the frame, so a fade that moved the label this frame is followed at once.
    void lateUpdate() override;
};

}  // namespace QZ
