#pragma once
// The rectangle of a UI object, placed inside its parent's rectangle by anchors.
//
// anchorMin/anchorMax are fractions of the parent rectangle; sizeDelta is how much bigger the
// rectangle is than the span between its anchors; anchoredPosition is where the pivot sits
// relative to the anchors' reference point (the anchors blended by the pivot). Units are canvas
// units, y up. The object's Transform keeps the result as its local position (x, y; z is left as
// it is) and supplies rotation and scale, so a local position written directly (a tween of "x")
// turns back into an anchored position. Children draw after their parent and in child order, so
// transform().setAsLastSibling() brings a rectangle to the front. In templates the place comes
// from "anchoredPosition"; an object's "position" x and y are replaced by it (z is kept).
#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/ui/Rect.h"

namespace engine {

class Canvas;

enum class RectAxis { Horizontal = 0, Vertical = 1 };

class UiRect : public Component {
public:
    glm::vec2 anchorMin() const { return _anchorMin; }
    void anchorMin(glm::vec2 v);
    glm::vec2 anchorMax() const { return _anchorMax; }
    void anchorMax(glm::vec2 v);
    glm::vec2 anchoredPosition() const;
    void anchoredPosition(glm::vec2 v);
    glm::vec2 sizeDelta() const { return _sizeDelta; }
    void sizeDelta(glm::vec2 v);
    glm::vec2 pivot() const { return _pivot; }
    void pivot(glm::vec2 v);

    // The rectangle in the parent's space (origin at the parent's pivot), before this object's
    // own rotation and scale.
    Rect rect() const;
    // The same rectangle in this object's own space: its pivot is the origin.
    Rect localRect() const;
    glm::vec2 size() const;

    // The four corners on the screen in pixels (bottom-left origin, y up), in the order
    // bottom-left, top-left, top-right, bottom-right of the rectangle.
    void worldCorners(glm::vec2 corners[4]) const;
    // This rectangle's space (pivot at the origin) to screen pixels, and back.
    glm::mat4 localToScreen() const;
    glm::vec2 screenToLocal(glm::vec2 screenPoint) const;
    bool containsScreenPoint(glm::vec2 screenPoint) const;

    // Changes sizeDelta so that the rectangle is `size` long on that axis, anchors kept.
    void setSizeWithCurrentAnchors(RectAxis axis, float size);

    // The canvas this rectangle is drawn on (the outermost one above it), or nullptr.
    Canvas* canvas() const;
    // The UI rectangle of the parent object, or nullptr at the top of a UI tree.
    UiRect* parentRect() const;

    // Writes the anchored placement into the Transform, first taking in a local position that
    // was written directly. Called by the layout pass; reads call it themselves.
    void syncTransform() const;

    void readFields(const nlohmann::json& fields) override;

protected:
    void onCreate() override;

private:
    glm::vec2 anchorReference(const Rect& parent) const;
    Rect parentArea() const;

    glm::vec2 _anchorMin{0.5f}, _anchorMax{0.5f};
    mutable glm::vec2 _anchoredPosition{0};
    glm::vec2 _sizeDelta{100, 100};
    glm::vec2 _pivot{0.5f};
    // What the last sync wrote, to tell a direct write of the local position from our own.
    mutable bool _written = false;
    mutable glm::vec2 _writtenLocal{0};
    mutable glm::vec2 _writtenReference{0};
    mutable const Transform* _writtenParent = nullptr;
};

}  // namespace engine
