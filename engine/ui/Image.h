#pragma once
// A sprite on a UI rectangle: stretched (Simple), nine-sliced (Sliced) or partly shown (Filled).
#include <memory>

#include "engine/core/EnumNames.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine {

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical };
    // Where a fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    using FillOrigin = int;

    const std::shared_ptr<Sprite>& sprite() const { return _sprite; }
    void sprite(std::shared_ptr<Sprite> s) { _sprite = std::move(s); }
    Type type() const { return _type; }
    void type(Type t) { _type = t; }
    float fillAmount() const { return _fillAmount; }
    void fillAmount(float amount);  // clamped to 0..1
    FillMethod fillMethod() const { return _fillMethod; }
    void fillMethod(FillMethod m) { _fillMethod = m; }
    FillOrigin fillOrigin() const { return _fillOrigin; }
    void fillOrigin(FillOrigin o) { _fillOrigin = o; }
    // Simple and Filled: draw the sprite as large as fits, keeping its aspect ratio.
    bool preserveAspect() const { return _preserveAspect; }
    void preserveAspect(bool on) { _preserveAspect = on; }

    // Sizes the rectangle to the sprite's pixel size (anchors kept). No sprite: no change.
    void setNativeSize();

    void buildMesh(UiMesh& out) const override;
    void readFields(const nlohmann::json& fields) override;

protected:
    void onCreate() override;

private:
    std::shared_ptr<Sprite> _sprite;
    Type _type = Type::Simple;
    FillMethod _fillMethod = FillMethod::Horizontal;
    FillOrigin _fillOrigin = 0;
    float _fillAmount = 1;
    bool _preserveAspect = false;
    bool _nativeSizeOnCreate = false;  // template field "nativeSize"
};

}  // namespace engine

// The names templates give the image types ("imageType") and fill methods ("fillMethod").
ENGINE_ENUM_NAMES(engine::Image::Type, Simple, Sliced, Filled);
ENGINE_ENUM_NAMES(engine::Image::FillMethod, Horizontal, Vertical);
