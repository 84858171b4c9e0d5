/*
 * Computes a rectangle's size from an aspect ratio and writes it to the UiRect on the same object.
 * The setters apply the result at once, and the canvas layout calls apply() again on each pass, so
 * the size follows later changes of the rectangle or its parent. Loading fields only stores them.
 */
#include "engine/ui/AspectRatioFitter.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/ui/UiRect.h"

namespace engine {

ENGINE_COMPONENT(AspectRatioFitter);

void AspectRatioFitter::aspectMode(AspectMode m) {
    _mode = m;
    apply();
}

void AspectRatioFitter::aspectRatio(float ratio) {
    // The floor keeps the divisions by the ratio in apply() from dividing by zero or flipping a
    // side's sign.
    _aspectRatio = std::max(ratio, 0.001f);
    apply();
}

void AspectRatioFitter::apply() {
    if (!enabled()) return;
    UiRect* r = sceneObject().getComponent<UiRect>();
    if (!r) return;
    switch (_mode) {
        case AspectMode::None: return;
        case AspectMode::WidthControlsHeight:
            // A width of 300 at ratio 1.5 gives a height of 200.
            r->setSizeWithCurrentAnchors(RectAxis::Vertical, r->size().x / _aspectRatio);
            return;
        case AspectMode::HeightControlsWidth:
            r->setSizeWithCurrentAnchors(RectAxis::Horizontal, r->size().y * _aspectRatio);
            return;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent: {
            UiRect* parent = r->parentRect();
            if (!parent) return;
            const glm::vec2 area = parent->size();
            // For a 400 by 200 parent at ratio 1 this is 200: fitting takes the smaller width and
            // gives 200 by 200, enveloping the larger and gives 400 by 400.
            const float widthAtFullHeight = area.y * _aspectRatio;
            const float width = _mode == AspectMode::FitInParent ? std::min(area.x, widthAtFullHeight)
                                                                 : std::max(area.x, widthAtFullHeight);
            // Stretched over the parent and centred, so it follows the parent when that resizes.
            r->anchorMin({0, 0});
            r->anchorMax({1, 1});
            r->anchoredPosition({0, 0});
            // With anchors on the parent's corners, sizeDelta is the difference from the parent's
            // size: (200, 200) - (400, 200) = (-200, 0) when fitting.
            r->sizeDelta(glm::vec2(width, width / _aspectRatio) - area);
            return;
        }
    }
}

void AspectRatioFitter::readFields(const nlohmann::json& f) {
    // In the order of AspectMode, since the index is cast to it. An absent or unknown name leaves
    // the mode as it was.
    static const char* names[] = {"None", "WidthControlsHeight", "HeightControlsWidth", "FitInParent",
                                  "EnvelopeParent"};
    const std::string mode = json_fields::text(f, "aspectMode", "");
    for (int i = 0; i < 5; ++i)
        if (mode == names[i]) _mode = static_cast<AspectMode>(i);
    _aspectRatio = std::max(json_fields::real(f, "aspectRatio", _aspectRatio), 0.001f);
}

}  // namespace engine
