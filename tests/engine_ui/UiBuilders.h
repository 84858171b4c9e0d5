/*
 * Builds canvases and rectangles in code, so a UI test can set up a tree without a template. A
 * test makes a canvas first, hangs rectangles under it or under one another, and adds graphics to
 * the objects behind them. The returned pointers are for configuring and checking, not for
 * deleting.
 */
#pragma once
// Small builders for UI trees made in code.
#include <glm/glm.hpp>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"

namespace ui_test {

// Left as it is, this gives a 100 x 100 rectangle centred in its parent.
struct Placement {
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f};
    glm::vec2 anchoredPosition{0};
    glm::vec2 sizeDelta{100, 100};
    glm::vec2 pivot{0.5f};
};

inline engine::Canvas* makeCanvas(glm::vec2 reference = {1080, 1920}, float match = 0,
                                  const std::string& name = "Canvas") {
    auto* object = engine::SceneObject::create(name);
    auto* canvas = object->addComponent<engine::Canvas>();
    canvas->referenceResolution(reference);
    canvas->matchWidthOrHeight(match);
    return canvas;
}

inline engine::UiRect* makeRect(engine::SceneObject* parent, const std::string& name, const Placement& p = {}) {
    auto* object = engine::SceneObject::create(name, parent);
    auto* r = object->addComponent<engine::UiRect>();
    r->anchorMin(p.anchorMin);
    r->anchorMax(p.anchorMax);
    r->pivot(p.pivot);
    r->sizeDelta(p.sizeDelta);
    r->anchoredPosition(p.anchoredPosition);
    return r;
}

inline engine::UiRect* makeRect(engine::Canvas* parent, const std::string& name, const Placement& p = {}) {
    return makeRect(&parent->sceneObject(), name, p);
}

}  // namespace ui_test
