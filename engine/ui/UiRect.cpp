/*
 * Derives a rectangle from its parent's, recursing up to the root of the UI tree, which takes its
 * size from its canvas if it has one. The placement lives twice, as _anchoredPosition and as the
 * Transform's local position, and syncTransform reconciles them by comparing the Transform with
 * what it wrote last. Code that reads or changes the anchored position therefore syncs first, and
 * the setters sync again afterwards to push the new placement out.
 */
#include "engine/ui/UiRect.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {

// The canvas that owns a UI tree sits on an object whose parent has no UI rectangle.
bool isTreeRoot(const UiRect& r) { return r.parentRect() == nullptr; }

}  // namespace

ENGINE_COMPONENT(UiRect);

void UiRect::onCreate() { syncTransform(); }

UiRect* UiRect::parentRect() const {
    SceneObject* p = sceneObject().parent();
    return p ? p->getComponent<UiRect>() : nullptr;
}

Canvas* UiRect::canvas() const {
    Canvas* found = nullptr;
    for (const SceneObject* o = &sceneObject(); o; o = o->parent()) {
        // An object without a rectangle ends the tree, so a canvas above such a gap is not found.
        if (!o->getComponent<UiRect>()) break;
        if (auto* c = o->getComponent<Canvas>()) found = c;
    }
    return found;
}

void UiRect::anchorMin(glm::vec2 v) {
    syncTransform();
    _anchorMin = v;
    syncTransform();
}

void UiRect::anchorMax(glm::vec2 v) {
    syncTransform();
    _anchorMax = v;
    syncTransform();
}

glm::vec2 UiRect::anchoredPosition() const {
    syncTransform();
    return _anchoredPosition;
}

// The first sync settles any direct move of the Transform. Without it the second would take that
// move for the newer value and overwrite v.
void UiRect::anchoredPosition(glm::vec2 v) {
    syncTransform();
    _anchoredPosition = v;
    syncTransform();
}

void UiRect::sizeDelta(glm::vec2 v) {
    syncTransform();
    _sizeDelta = v;
    syncTransform();
}

void UiRect::pivot(glm::vec2 v) {
    syncTransform();
    _pivot = v;
    syncTransform();
}

Rect UiRect::parentArea() const {
    if (UiRect* p = parentRect()) return p->localRect();
    return {};
}

// With anchors 0 and 1, pivot 0.25 and a parent 200 wide starting at -100, the reference is -100 +
// 200 * 0.25 = -50.
glm::vec2 UiRect::anchorReference(const Rect& parent) const {
    return parent.min() + parent.size() * glm::mix(_anchorMin, _anchorMax, _pivot);
}

glm::vec2 UiRect::size() const {
    if (isTreeRoot(*this)) {
        if (Canvas* c = sceneObject().getComponent<Canvas>()) return c->size();
        return _sizeDelta;
    }
    // Anchors 0 and 1 in a parent 200 wide with a sizeDelta of -20 give 180; where the anchors
    // coincide, sizeDelta is the size itself.
    return parentArea().size() * (_anchorMax - _anchorMin) + _sizeDelta;
}

Rect UiRect::localRect() const {
    const glm::vec2 s = size();
    return {-_pivot.x * s.x, -_pivot.y * s.y, s.x, s.y};
}

Rect UiRect::rect() const {
    const glm::vec2 s = size();
    glm::vec2 pivotAt{0};
    if (!isTreeRoot(*this)) pivotAt = anchorReference(parentArea()) + anchoredPosition();
    return {pivotAt.x - _pivot.x * s.x, pivotAt.y - _pivot.y * s.y, s.x, s.y};
}

void UiRect::syncTransform() const {
    if (isTreeRoot(*this)) {
        if (Canvas* c = sceneObject().getComponent<Canvas>()) c->placeRoot();
        return;
    }
    Transform& t = sceneObject().transform();
    const glm::vec3 local = t.localPosition();
    const glm::vec2 reference = anchorReference(parentArea());
    // The comparison is exact, so it relies on the Transform handing back the very floats it was
    // given. On the first sync nothing has been written yet, and the anchored position wins.
    if (_written && glm::vec2(local) != _writtenLocal) {
        // Someone moved the object directly: keep where they put it. After a change of parent
        // the new anchors are the reference.
        const bool sameParent = _writtenParent == t.parent();
        // With reference 10 and offset 5 the last write was 15; a tween to 40 makes the offset 30.
        // The old reference is used so that a parent resized meanwhile does not distort the
        // offset: if the reference is now 20, the object goes to 50.
        _anchoredPosition = glm::vec2(local) - (sameParent ? _writtenReference : reference);
    } else if (_written && _writtenParent != t.parent()) {
        // Moved to another parent with its local position untouched: that position is kept and the
        // offset recomputed from the new parent's reference.
        _anchoredPosition = glm::vec2(local) - reference;
    }
    const glm::vec2 wanted = reference + _anchoredPosition;
    if (glm::vec2(local) != wanted) t.localPosition({wanted, local.z});
    _written = true;
    _writtenLocal = wanted;
    _writtenReference = reference;
    // Only ever compared, never dereferenced, so it does not matter if that parent is gone by the
    // next sync.
    _writtenParent = t.parent();
}

glm::mat4 UiRect::localToScreen() const {
    if (isTreeRoot(*this)) {
        if (Canvas* c = sceneObject().getComponent<Canvas>()) {
            c->placeRoot();
            const float s = c->scaleFactor();
            // Puts the canvas's bottom-left corner at pixel 0: 800 units wide, pivot 0.5 and scale
            // 2 give an origin of 800, and the left edge at -400 lands on -400 * 2 + 800 = 0.
            const glm::vec2 origin = _pivot * c->size() * s;
            glm::mat4 m(1);
            m[0][0] = s;
            m[1][1] = s;
            m[3] = glm::vec4(origin, 0, 1);
            return m;
        }
    }
    // A root without a canvas also gets here and keeps the identity as its parent, with its stored
    // anchored position as the offset.
    glm::mat4 parent(1);
    glm::vec2 at = _anchoredPosition;
    if (UiRect* p = parentRect()) {
        parent = p->localToScreen();
        at = anchorReference(p->localRect()) + anchoredPosition();
    }
    const Transform& t = sceneObject().transform();
    glm::mat4 m = glm::mat4_cast(t.localRotation());
    const glm::vec3 s = t.localScale();
    // Scaling the columns of the rotation applies scale before rotation. The translation column is
    // set separately and stays unscaled.
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = glm::vec4(at, 0, 1);
    return parent * m;
}

void UiRect::worldCorners(glm::vec2 corners[4]) const {
    const glm::mat4 m = localToScreen();
    const Rect r = localRect();
    const glm::vec2 local[4] = {
        {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    for (int i = 0; i < 4; ++i) corners[i] = glm::vec2(m * glm::vec4(local[i], 0, 1));
}

glm::vec2 UiRect::screenToLocal(glm::vec2 p) const {
    // The rectangle lies in its own z = 0 plane; the screen sees that plane straight on.
    const glm::mat4 m = localToScreen();
    // With local z = 0 the mapping is just these two axes plus an offset, so a 2x2 inverse is
    // enough.
    const glm::mat2 axes{glm::vec2(m[0]), glm::vec2(m[1])};
    const float det = glm::determinant(axes);
    // A zero scale or an edge-on rotation flattens the rectangle to a line or point, which cannot
    // be inverted. Both components become NaN, so callers can test either one.
    if (std::abs(det) < 1e-12f) return glm::vec2(std::numeric_limits<float>::quiet_NaN());
    return glm::inverse(axes) * (p - glm::vec2(m[3]));
}

bool UiRect::containsScreenPoint(glm::vec2 p) const {
    const glm::vec2 local = screenToLocal(p);
    if (std::isnan(local.x)) return false;
    return localRect().contains(local);
}

void UiRect::setSizeWithCurrentAnchors(RectAxis axis, float length) {
    const int i = static_cast<int>(axis);
    glm::vec2 delta = _sizeDelta;
    // For a length of 150 in a parent 200 long with anchors 0.25 and 0.75, the anchors span 100
    // and the delta becomes 50.
    delta[i] = length - parentArea().size()[i] * (_anchorMax[i] - _anchorMin[i]);
    sizeDelta(delta);
}

// Unlike the setters this does not sync; the Transform catches up at the next syncTransform().
void UiRect::readFields(const nlohmann::json& f) {
    _anchorMin = json_fields::vec2(f, "anchorMin", _anchorMin);
    _anchorMax = json_fields::vec2(f, "anchorMax", _anchorMax);
    _anchoredPosition = json_fields::vec2(f, "anchoredPosition", _anchoredPosition);
    _sizeDelta = json_fields::vec2(f, "sizeDelta", _sizeDelta);
    _pivot = json_fields::vec2(f, "pivot", _pivot);
}

}  // namespace engine
