#pragma once
// The description of one animation step, and the destination of one property by name.
#include <functional>
#include <string>
#include <utility>

#include "qz/tween/Ease.h"

namespace QZ::Tween {

class TweenTarget;

struct Info {
    Info(TweenTarget* pTarget, float pDuration, EaseDelegate pEase, float pDelay = 0.0f)
        : target(pTarget), duration(pDuration), ease(pEase), delay(pDelay) {}

    TweenTarget* target;
    float duration;         // seconds of interpolation
    bool overwrite = true;  // discard the target's sequence of the same name first
    EaseDelegate ease;
    float delay;             // seconds before the step starts
    float postDelay = 0.0f;  // seconds after the destination is reached, before `complete`
    std::string thread;      // name of the sequence
    std::function<void()> complete;
};

struct Prop {
    Prop(std::string pId, float pTargetVal) : id(std::move(pId)), targetVal(pTargetVal) {}

    std::string id;   // property name, exact and case-sensitive
    float targetVal;  // destination value
};

}  // namespace QZ::Tween
