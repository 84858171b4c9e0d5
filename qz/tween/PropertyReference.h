#pragma once
// One animated property of one step: where it started, where it goes, and its bound accessors.
#include "qz/tween/Ease.h"
#include "qz/tween/TweenTarget.h"

namespace QZ::Tween::Utils {

class PropertyReference {
public:
    // Refers to nothing: reads 0, writes nothing.
    PropertyReference() = default;
    PropertyReference(float pDest, GetterDelegate pGetter, SetterDelegate pSetter)
        : _dest(pDest), _setter(pSetter), _getter(pGetter) {}

    // Takes the property's current value as the start.
    void setOrigin() { _origin = _getter(); }
    // Writes the exact destination.
    void applyDest() const { _setter(_dest); }
    // Writes the eased value for pProgress seconds into a pDuration-second step.
    void update(EaseDelegate pEase, float pProgress, float pDuration) const {
        _setter(pEase(pProgress, _origin, _dest - _origin, pDuration));
    }

    float origin() const { return _origin; }
    float dest() const { return _dest; }

private:
    // What every frame reads first, then the getter that only the start needs.
    float _origin = 0.0f;
    float _dest = 0.0f;
    SetterDelegate _setter;
    GetterDelegate _getter;
};

}  // namespace QZ::Tween::Utils
