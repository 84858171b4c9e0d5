#pragma once
// Publishes the placement, fill and colour of the scene object it sits on as named float
// properties, so that tweens can animate them by name and screens can set them directly.
//
// Published names: anchoredX, anchoredY (UI rectangle), x, y, z (local position), scaleX,
// scaleY, scaleZ, scale (uniform; reads x), rotationX, rotationY, rotationZ (local Euler
// degrees), fillAmount (the image widget found by the tint assignment), red, green, blue, alpha
// (the stored colour), and worldX, worldY, rotation (world position and world rotation about z).
//
// The colour is the component's own: reads never look at the widget, so a fresh component says
// alpha 1 whatever the widget shows, and a fade starts from the stored value. The first colour
// write picks what to tint, once: a text label on the object, else an image widget, else a mesh
// renderer's material colour "Tint", else nothing.
//
// Every property is virtual; each single-component setter reads the other components through
// their own (possibly overridden) getters.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/core/Component.h"
#include "qz/tween/TweenTarget.h"

namespace engine {
class Image;
class MeshRenderer;
class TextLabel;
class Transform;
class UiRect;
}  // namespace engine

namespace QZ::Tween {

enum class COLOR_TINT_TYPE { UNASSIGNED = 0, UI_IMAGE = 1, MATERIAL_RENDERER = 2, TEXT_LABEL = 3, NONE = 4 };

class SceneObjectTween : public engine::Component, public TweenTarget {
public:
    // The placement that is animated: the object's own unless replaced.
    virtual engine::Transform* rootTransform() const;
    virtual void rootTransform(engine::Transform* pTransform);
    // The object's UI rectangle, or nullptr.
    virtual engine::UiRect* rectTransform() const;
    virtual void rectTransform(engine::UiRect* pRect);

    virtual float anchoredX() const;
    virtual void anchoredX(float pValue);
    virtual float anchoredY() const;
    virtual void anchoredY(float pValue);
    virtual float x() const;
    virtual void x(float pValue);
    virtual float y() const;
    virtual void y(float pValue);
    virtual float z() const;
    virtual void z(float pValue);
    virtual float scaleX() const;
    virtual void scaleX(float pValue);
    virtual float scaleY() const;
    virtual void scaleY(float pValue);
    virtual float scaleZ() const;
    virtual void scaleZ(float pValue);
    virtual float scale() const;
    virtual void scale(float pValue);
    virtual float rotationX() const;
    virtual void rotationX(float pValue);
    virtual float rotationY() const;
    virtual void rotationY(float pValue);
    virtual float rotationZ() const;
    virtual void rotationZ(float pValue);
    // 0 and no effect until a colour write has found an image widget.
    virtual float fillAmount() const;
    virtual void fillAmount(float pValue);
    virtual glm::vec4 color() const;
    virtual void color(const glm::vec4& pColor);
    virtual float red() const;
    virtual void red(float pValue);
    virtual float green() const;
    virtual void green(float pValue);
    virtual float blue() const;
    virtual void blue(float pValue);
    virtual float alpha() const;
    virtual void alpha(float pValue);
    virtual float worldX() const;
    virtual void worldX(float pValue);
    virtual float worldY() const;
    virtual void worldY(float pValue);
    virtual float rotation() const;
    virtual void rotation(float pValue);

    COLOR_TINT_TYPE colorTintType() const { return _colorTintType; }

    const PropertyTable& tweenProperties() const override;
    // "name (SceneObjectTween)".
    std::string tweenTargetName() const override;

protected:
    void onCreate() override;

    virtual void _applyColorTint();
    virtual void _assignColorTintType();
    void _init() const;

private:
    glm::vec3 _localEuler() const;
    void _localEuler(const glm::vec3& pDegrees);
    glm::vec3 _worldEuler() const;
    void _worldEuler(const glm::vec3& pDegrees);

    // Initialisation may run from a read (rootTransform, rectTransform), hence mutable.
    mutable engine::Transform* _rootTransform = nullptr;
    mutable engine::UiRect* _rectTransform = nullptr;
    mutable glm::vec4 _color{1.0f};
    mutable COLOR_TINT_TYPE _colorTintType = COLOR_TINT_TYPE::UNASSIGNED;
    engine::Image* _uiImage = nullptr;
    engine::MeshRenderer* _renderer = nullptr;
    engine::TextLabel* _textLabel = nullptr;
    mutable bool _ready = false;

    // A rotation read back from a quaternion comes out in 0..360, so a tween to -30 followed by
    // one back to 0 would start from 330 and turn the long way round. The angles last written
    // are kept with the rotation they produced and read back while that rotation is unchanged.
    glm::vec3 _localEulerWritten{0.0f};
    glm::quat _localRotationWritten{1.0f, 0.0f, 0.0f, 0.0f};
    bool _hasLocalEulerWritten = false;
    glm::vec3 _worldEulerWritten{0.0f};
    glm::quat _worldRotationWritten{1.0f, 0.0f, 0.0f, 0.0f};
    bool _hasWorldEulerWritten = false;
};

}  // namespace QZ::Tween
