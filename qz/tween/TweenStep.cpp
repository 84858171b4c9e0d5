#include "qz/tween/TweenStep.h"

#include <algorithm>
#include <utility>

#include "qz/tween/TweenTarget.h"

namespace QZ::Tween {

TweenStep::TweenStep(TweenTarget* pTarget, float pDuration, EaseDelegate pEase, float pDelay, float pPostDelay,
                     std::function<void()> pComplete, const std::vector<Prop>& pProperties)
    : _delay(pDelay),
      _duration(pDuration),
      _postDelay(pPostDelay),
      _easeFunction(pEase ? pEase : &Ease::Linear),
      _completionHandler(std::move(pComplete)) {
    if (!pTarget) return;
    const PropertyTable& table = pTarget->tweenProperties();
    std::vector<Utils::PropertyReference> found;
    found.reserve(pProperties.size());
    for (const Prop& prop : pProperties) {
        if (const FloatProperty* published = table.find(prop.id))
            found.emplace_back(prop.targetVal, GetterDelegate(*pTarget, published->get),
                               SetterDelegate(*pTarget, published->set));
    }
    _propertyCount = static_cast<std::uint32_t>(found.size());
    if (found.size() <= INLINE_PROPERTIES) std::copy(found.begin(), found.end(), _inlineProperties.begin());
    else _moreProperties = std::move(found);
}

TweenStep& TweenStep::delay(float pDelay) {
    _delay = pDelay;
    return *this;
}

TweenStep& TweenStep::postDelay(float pPostDelay) {
    _postDelay = pPostDelay;
    return *this;
}

TweenStep& TweenStep::ease(EaseDelegate pEase) {
    _easeFunction = pEase ? pEase : &Ease::Linear;
    return *this;
}

TweenStep& TweenStep::onComplete(std::function<void()> pFunction) {
    _completionHandler = std::move(pFunction);
    return *this;
}

void TweenStep::advance(float dt) {
    if (_delay > 0.0f) {
        _delay -= dt;
        // The frame in which the delay runs out goes on with its whole time step.
        if (_delay > 0.0f) return;
    }
    if (!_started) {
        // Start from the values current now, so a step queued behind another one begins where
        // that one ended.
        _started = true;
        for (Utils::PropertyReference& property : properties()) property.setOrigin();
    }
    if (_progress < _duration) {
        _progress += dt;
        if (_progress < _duration) {
            for (const Utils::PropertyReference& property : properties())
                property.update(_easeFunction, _progress, _duration);
            return;
        }
        _progress = _duration;
        for (const Utils::PropertyReference& property : properties()) property.applyDest();
    }
    _postDelay -= dt;
    if (_postDelay > 0.0f) return;
    if (_completionHandler) {
        // Cleared before the call: the handler may queue or stop steps of this very runner and
        // must never run twice.
        std::function<void()> handler = std::move(_completionHandler);
        _completionHandler = nullptr;
        handler();
    }
}

}  // namespace QZ::Tween
