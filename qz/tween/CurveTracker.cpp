/*
 * Each name passed to start becomes a getter and setter delegate bound to the target, and the
 * resulting curve writes its property on every update until stop is called with the same target
 * pointer. Curves run in the order they were added, so when two drive one property, the later
 * one's value stands.
 */
#include "qz/tween/CurveTracker.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace QZ::Tween {

namespace {

constexpr float FULL_TURN = 6.2831855f;

float sine(float phase) { return std::sin(phase); }
float cosine(float phase) { return std::cos(phase); }

}  // namespace

// The getter is read once and not kept, so the next update overwrites any change made to the
// property from elsewhere.
CurveTracker::PropertyCurve::PropertyCurve(TweenTarget* pTarget, GetterDelegate pGetter, SetterDelegate pSetter,
                                           float pAmp, float pRate, TYPE pType)
    : _setter(pSetter),
      _target(pTarget),
      _curveDelegate(pType == TYPE::COS ? &cosine : &sine),
      _origin(pGetter()),
      _amp(pAmp),
      _rate(pRate) {}

void CurveTracker::PropertyCurve::update(float dt) {
    // Wrapping keeps the phase small, so float steps stay precise over a long run: 6.2 + 2 × 0.1 =
    // 6.4 becomes about 0.117.
    _sin = std::fmod(_sin + _rate * dt, FULL_TURN);
    _setter(_origin + _curveDelegate(_sin) * _amp);
}

void CurveTracker::start(TweenTarget* pTarget, float pRate, float pAmp, TYPE pType,
                         const std::vector<std::string>& pProperties) {
    for (const std::string& name : pProperties) {
        const FloatProperty* property = pTarget ? pTarget->tweenProperties().find(name) : nullptr;
        // A null target lands here for each name, so the dereferences below never see null.
        if (!property) {
            const std::string targetName = pTarget ? pTarget->tweenTargetName() : std::string("null");
            engine::Log::info("[SinTracker](start) Can't find property '" + name + "' on object '" + targetName + "'");
            continue;
        }
        _properties.emplace_back(pTarget, GetterDelegate(*pTarget, property->get),
                                 SetterDelegate(*pTarget, property->set), pAmp, pRate, pType);
    }
}

void CurveTracker::update(float dt) {
    for (PropertyCurve& curve : _properties) curve.update(dt);
}

void CurveTracker::stop(const TweenTarget* pTarget) {
    std::erase_if(_properties, [pTarget](const PropertyCurve& curve) { return curve.target() == pTarget; });
}

}  // namespace QZ::Tween
