/*
 * Backs named float properties with a scene object's transform, UI rectangle, image fill and
 * stored colour. Placement accessors reach their object through rootTransform() or
 * rectTransform(), which run the one-time _init() first; when that object is null they read 0 and
 * write nothing. Rotation setters also remember the angles they wrote, and the getters prefer
 * those while the rotation still matches. Channel setters such as red() funnel into color(), which
 * stores the value and calls _applyColorTint(); the first such call picks the component to tint,
 * and fillAmount depends on that same choice. tweenProperties() publishes the accessor pairs by
 * name.
 */
#include "qz/tween/SceneObjectTween.h"

#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"

namespace QZ::Tween {

ENGINE_COMPONENT(SceneObjectTween);

using engine::Transform;
using engine::UiRect;

void SceneObjectTween::onCreate() { _init(); }

// Takes effect once, from onCreate() or from whichever accessor comes first. Setters that replace
// a member filled here call it before storing: if color() stored red first, a later first run
// would put white back.
void SceneObjectTween::_init() const {
    if (_ready) return;
    _ready = true;
    _rootTransform = &transform();
    _rectTransform = sceneObject().getComponent<UiRect>();
    _color = glm::vec4(1.0f);
    _colorTintType = COLOR_TINT_TYPE::UNASSIGNED;
}

Transform* SceneObjectTween::rootTransform() const {
    _init();
    return _rootTransform;
}

void SceneObjectTween::rootTransform(Transform* pTransform) {
    _init();  // so that a later initialisation cannot undo the replacement
    _rootTransform = pTransform;
    // The remembered angles belong to the previous transform. If the new one happened to hold the
    // same quaternion, the getters would report angles that were never written to it.
    _hasLocalEulerWritten = _hasWorldEulerWritten = false;
}

UiRect* SceneObjectTween::rectTransform() const {
    _init();
    return _rectTransform;
}

void SceneObjectTween::rectTransform(UiRect* pRect) {
    _init();
    _rectTransform = pRect;
}

// UI rectangle.

float SceneObjectTween::anchoredX() const {
    const UiRect* rect = rectTransform();
    return rect ? rect->anchoredPosition().x : 0.0f;
}

// The rectangle takes both coordinates at once, so y is read and written back: from (5, 8),
// anchoredX(20) writes (20, 8).
void SceneObjectTween::anchoredX(float pValue) {
    if (UiRect* rect = rectTransform()) rect->anchoredPosition({pValue, anchoredY()});
}

float SceneObjectTween::anchoredY() const {
    const UiRect* rect = rectTransform();
    return rect ? rect->anchoredPosition().y : 0.0f;
}

void SceneObjectTween::anchoredY(float pValue) {
    if (UiRect* rect = rectTransform()) rect->anchoredPosition({anchoredX(), pValue});
}

// Local position.

float SceneObjectTween::x() const {
    const Transform* t = rootTransform();
    return t ? t->localPosition().x : 0.0f;
}

// The other axes are read at the moment of the write, so several axes animated in one frame build
// on each other: from (1, 2, 3), x(5) followed by y(6) leaves (5, 6, 3).
void SceneObjectTween::x(float pValue) {
    if (Transform* t = rootTransform()) t->localPosition({pValue, y(), z()});
}

float SceneObjectTween::y() const {
    const Transform* t = rootTransform();
    return t ? t->localPosition().y : 0.0f;
}

void SceneObjectTween::y(float pValue) {
    if (Transform* t = rootTransform()) t->localPosition({x(), pValue, z()});
}

float SceneObjectTween::z() const {
    const Transform* t = rootTransform();
    return t ? t->localPosition().z : 0.0f;
}

void SceneObjectTween::z(float pValue) {
    if (Transform* t = rootTransform()) t->localPosition({x(), y(), pValue});
}

// Local scale.

float SceneObjectTween::scaleX() const {
    const Transform* t = rootTransform();
    return t ? t->localScale().x : 0.0f;
}

void SceneObjectTween::scaleX(float pValue) {
    if (Transform* t = rootTransform()) t->localScale({pValue, scaleY(), scaleZ()});
}

float SceneObjectTween::scaleY() const {
    const Transform* t = rootTransform();
    return t ? t->localScale().y : 0.0f;
}

void SceneObjectTween::scaleY(float pValue) {
    if (Transform* t = rootTransform()) t->localScale({scaleX(), pValue, scaleZ()});
}

float SceneObjectTween::scaleZ() const {
    const Transform* t = rootTransform();
    return t ? t->localScale().z : 0.0f;
}

void SceneObjectTween::scaleZ(float pValue) {
    if (Transform* t = rootTransform()) t->localScale({scaleX(), scaleY(), pValue});
}

float SceneObjectTween::scale() const { return scaleX(); }

// Flattens a non-uniform scale: (1, 2, 3) reads as 1 through the getter, and scale(2) then writes
// (2, 2, 2).
void SceneObjectTween::scale(float pValue) {
    if (Transform* t = rootTransform()) t->localScale({pValue, pValue, pValue});
}

// Local rotation.

glm::vec3 SceneObjectTween::_localEuler() const {
    const Transform* t = rootTransform();
    if (!t) return glm::vec3(0.0f);
    const glm::quat current = t->localRotation();
    // The comparison is exact on purpose: once anything else changes the rotation, the remembered
    // angles no longer describe it and the transform's own angles are used.
    if (_hasLocalEulerWritten && current == _localRotationWritten) return _localEulerWritten;
    return t->localEulerAngles();
}

void SceneObjectTween::_localEuler(const glm::vec3& pDegrees) {
    Transform* t = rootTransform();
    if (!t) return;
    t->localEulerAngles(pDegrees);
    _localEulerWritten = pDegrees;
    // Read back after the write, not computed here, because the getter compares against what the
    // transform itself returns. Reading it before the write would pair the new angles with the old
    // rotation.
    _localRotationWritten = t->localRotation();
    _hasLocalEulerWritten = true;
}

float SceneObjectTween::rotationX() const { return _localEuler().x; }

// The other two angles come back through _localEuler(), so a remembered negative angle survives:
// after (0, -30, 0), rotationX(10) writes (10, -30, 0), not (10, 330, 0).
void SceneObjectTween::rotationX(float pValue) { _localEuler({pValue, rotationY(), rotationZ()}); }

float SceneObjectTween::rotationY() const { return _localEuler().y; }

void SceneObjectTween::rotationY(float pValue) { _localEuler({rotationX(), pValue, rotationZ()}); }

float SceneObjectTween::rotationZ() const { return _localEuler().z; }

void SceneObjectTween::rotationZ(float pValue) { _localEuler({rotationX(), rotationY(), pValue}); }

// World placement.

float SceneObjectTween::worldX() const {
    const Transform* t = rootTransform();
    return t ? t->position().x : 0.0f;
}

void SceneObjectTween::worldX(float pValue) {
    if (Transform* t = rootTransform()) {
        // World z has no property here, so the current position is read once and its other two
        // components are written back unchanged.
        const glm::vec3 p = t->position();
        t->position({pValue, p.y, p.z});
    }
}

float SceneObjectTween::worldY() const {
    const Transform* t = rootTransform();
    return t ? t->position().y : 0.0f;
}

void SceneObjectTween::worldY(float pValue) {
    if (Transform* t = rootTransform()) {
        const glm::vec3 p = t->position();
        t->position({p.x, pValue, p.z});
    }
}

glm::vec3 SceneObjectTween::_worldEuler() const {
    const Transform* t = rootTransform();
    if (!t) return glm::vec3(0.0f);
    // World angles have their own memory, apart from the local ones. A local write that alters the
    // world rotation makes this test fail, and the angles are then derived afresh.
    if (_hasWorldEulerWritten && t->rotation() == _worldRotationWritten) return _worldEulerWritten;
    return t->eulerAngles();
}

void SceneObjectTween::_worldEuler(const glm::vec3& pDegrees) {
    Transform* t = rootTransform();
    if (!t) return;
    t->eulerAngles(pDegrees);
    _worldEulerWritten = pDegrees;
    _worldRotationWritten = t->rotation();
    _hasWorldEulerWritten = true;
}

float SceneObjectTween::rotation() const { return _worldEuler().z; }

// After rotation(370) the getter returns 370, not 10, while the world rotation stays as written,
// so a tween back to 0 unwinds the full turn.
void SceneObjectTween::rotation(float pValue) {
    const glm::vec3 e = _worldEuler();
    _worldEuler({e.x, e.y, pValue});
}

// Fill and colour.

float SceneObjectTween::fillAmount() const { return _uiImage ? _uiImage->fillAmount() : 0.0f; }

// _uiImage is filled in by _assignColorTintType() alone, which tries a text label first; on an
// object with a label it therefore stays null and this does nothing.
void SceneObjectTween::fillAmount(float pValue) {
    if (_uiImage) _uiImage->fillAmount(pValue);
}

glm::vec4 SceneObjectTween::color() const {
    _init();
    return _color;
}

void SceneObjectTween::color(const glm::vec4& pColor) {
    _init();
    _color = pColor;
    _applyColorTint();
}

float SceneObjectTween::red() const { return color().r; }

// Goes through color() both ways, so the other channels are kept and the tint is reapplied on each
// channel write.
void SceneObjectTween::red(float pValue) {
    glm::vec4 c = color();
    c.r = pValue;
    color(c);
}

float SceneObjectTween::green() const { return color().g; }

void SceneObjectTween::green(float pValue) {
    glm::vec4 c = color();
    c.g = pValue;
    color(c);
}

float SceneObjectTween::blue() const { return color().b; }

void SceneObjectTween::blue(float pValue) {
    glm::vec4 c = color();
    c.b = pValue;
    color(c);
}

float SceneObjectTween::alpha() const { return color().a; }

// From a stored (1, 1, 1, 1), alpha(0.5) stores and applies (1, 1, 1, 0.5).
void SceneObjectTween::alpha(float pValue) {
    glm::vec4 c = color();
    c.a = pValue;
    color(c);
}

void SceneObjectTween::_applyColorTint() {
    switch (_colorTintType) {
        case COLOR_TINT_TYPE::UNASSIGNED:
            _assignColorTintType();
            // The assignment always settles on a type, so this recursion ends at once.
            if (_colorTintType != COLOR_TINT_TYPE::UNASSIGNED) _applyColorTint();
            break;
        case COLOR_TINT_TYPE::UI_IMAGE:
            if (_uiImage) _uiImage->color(_color);
            break;
        case COLOR_TINT_TYPE::MATERIAL_RENDERER:
            if (_renderer) {
                std::shared_ptr<engine::Material> material = _renderer->material();
                // The colour is already stored, and the type stays MATERIAL_RENDERER, so the next
                // colour write tries again.
                if (!material) break;
                // Tint this object only: a material that others hold too (other renderers, a
                // cache) is replaced on this renderer by a copy of its own first. The renderer
                // and the local handle account for two owners.
                if (material.use_count() > 2) {
                    // With one further holder the count is 3, so a copy is made. Once the renderer
                    // holds that copy, later writes count two owners and tint it without copying
                    // again.
                    material = std::make_shared<engine::Material>(*material);
                    _renderer->material(material);
                }
                // Must come after the swap, otherwise the shared material would take the tint as
                // well.
                material->color("Tint", _color);
            }
            break;
        case COLOR_TINT_TYPE::TEXT_LABEL:
            if (_textLabel) _textLabel->color(_color);
            break;
        // The colour can still be written and read back; it just shows nowhere.
        case COLOR_TINT_TYPE::NONE: break;
    }
}

// Each condition stores its lookup, so a failed one leaves null and at most the pointer matching
// the chosen type is set.
void SceneObjectTween::_assignColorTintType() {
    if ((_textLabel = sceneObject().getComponent<engine::TextLabel>())) {
        _colorTintType = COLOR_TINT_TYPE::TEXT_LABEL;
    } else if ((_uiImage = sceneObject().getComponent<engine::Image>())) {
        _colorTintType = COLOR_TINT_TYPE::UI_IMAGE;
    } else if ((_renderer = sceneObject().getComponent<engine::MeshRenderer>())) {
        _colorTintType = COLOR_TINT_TYPE::MATERIAL_RENDERER;
    } else {
        // NONE counts as settled: a widget or renderer added to the object afterwards is not
        // looked for again.
        _colorTintType = COLOR_TINT_TYPE::NONE;
    }
}

// The table is built on the first call and shared by all instances, which works because its
// entries hold plain functions that receive the object at each call. The template arguments pick
// the getter and setter overloads by signature. color() is absent since it is not a float; its
// four channels stand in for it.
const PropertyTable& SceneObjectTween::tweenProperties() const {
    using T = SceneObjectTween;
    static const PropertyTable table = PropertyTableBuilder<T>()
                                           .add<&T::anchoredX, &T::anchoredX>("anchoredX")
                                           .add<&T::anchoredY, &T::anchoredY>("anchoredY")
                                           .add<&T::x, &T::x>("x")
                                           .add<&T::y, &T::y>("y")
                                           .add<&T::z, &T::z>("z")
                                           .add<&T::scaleX, &T::scaleX>("scaleX")
                                           .add<&T::scaleY, &T::scaleY>("scaleY")
                                           .add<&T::scaleZ, &T::scaleZ>("scaleZ")
                                           .add<&T::scale, &T::scale>("scale")
                                           .add<&T::rotationX, &T::rotationX>("rotationX")
                                           .add<&T::rotationY, &T::rotationY>("rotationY")
                                           .add<&T::rotationZ, &T::rotationZ>("rotationZ")
                                           .add<&T::fillAmount, &T::fillAmount>("fillAmount")
                                           .add<&T::red, &T::red>("red")
                                           .add<&T::green, &T::green>("green")
                                           .add<&T::blue, &T::blue>("blue")
                                           .add<&T::alpha, &T::alpha>("alpha")
                                           .add<&T::worldX, &T::worldX>("worldX")
                                           .add<&T::worldY, &T::worldY>("worldY")
                                           .add<&T::rotation, &T::rotation>("rotation")
                                           .build();
    return table;
}

// The suffix is fixed text, so a subclass appears under it too unless it overrides this.
std::string SceneObjectTween::tweenTargetName() const { return sceneObject().name() + " (SceneObjectTween)"; }

}  // namespace QZ::Tween
