#pragma once
// Drives float properties of any tween target along a sine or cosine wave around the value each
// had when its curve started. The owner calls update once per frame.
#include <string>
#include <vector>

#include "qz/tween/TweenTarget.h"

namespace QZ::Tween {

class CurveTracker {
public:
    enum class TYPE { SIN = 0, COS = 1 };

    class PropertyCurve {
    public:
        // Takes the property's current value as the centre of the wave; phase 0.
        PropertyCurve(TweenTarget* pTarget, GetterDelegate pGetter, SetterDelegate pSetter, float pAmp, float pRate,
                      TYPE pType);

        TweenTarget* target() const { return _target; }
        // Phase moves on by rate × dt (kept within one turn); writes origin + wave(phase) × amp.
        void update(float dt);

    private:
        SetterDelegate _setter;
        TweenTarget* _target;
        float (*_curveDelegate)(float);
        float _origin;
        float _sin = 0.0f;  // phase, radians
        float _amp;
        float _rate;  // radians per second
    };

    CurveTracker() = default;

    // One curve per name the target publishes; each name it does not publish is logged.
    void start(TweenTarget* pTarget, float pRate, float pAmp, TYPE pType, const std::vector<std::string>& pProperties);
    void update(float dt);
    // Removes every curve of the target; its properties keep the values last written.
    void stop(const TweenTarget* pTarget);

private:
    std::vector<PropertyCurve> _properties;
};

}  // namespace QZ::Tween
