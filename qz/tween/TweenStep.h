#pragma once
// One animation step: an optional wait, an eased interpolation of its properties from their
// values at the moment it starts to their destinations, an optional wait after the end, then its
// completion callback, exactly once.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "qz/tween/Ease.h"
#include "qz/tween/Info.h"
#include "qz/tween/PropertyReference.h"

namespace QZ::Tween {

class TweenTarget;

class TweenStep {
public:
    // Looks each name up among the target's published properties, in order; names the target
    // does not publish (and every name, without a target) are left out. No ease means linear.
    TweenStep(TweenTarget* pTarget, float pDuration, EaseDelegate pEase, float pDelay, float pPostDelay,
              std::function<void()> pComplete, const std::vector<Prop>& pProperties);
    TweenStep(const TweenStep&) = delete;
    TweenStep& operator=(const TweenStep&) = delete;

    // Settings for right after the step was created, before the next update; they chain.
    TweenStep& delay(float pDelay);
    TweenStep& postDelay(float pPostDelay);
    TweenStep& ease(EaseDelegate pEase);
    TweenStep& onComplete(std::function<void()> pFunction);

    // Destination written, post-delay over and the callback (if any) done.
    bool isComplete() const { return _progress >= _duration && _postDelay < 0.0f && !_completionHandler; }

    void update(float dt) {
        if (!updateRunning(dt)) advance(dt);
    }

    // The frame of a step that has started and does not reach its end in this frame: the common
    // case, kept inline so that a walk over many running steps pays no call per step. Returns
    // false, having changed nothing, for every other case.
    bool updateRunning(float dt) {
        if (!_started || _delay > 0.0f || !(_progress < _duration)) return false;
        const float progress = _progress + dt;
        if (!(progress < _duration)) return false;
        _progress = progress;
        for (const Utils::PropertyReference& property : properties())
            property.update(_easeFunction, _progress, _duration);
        return true;
    }

    // Requests the cache lines a running step reads (its timing and inline properties).
    void prefetch() const {
        const char* hot = reinterpret_cast<const char*>(this);
        const char* cold = reinterpret_cast<const char*>(&_moreProperties);
        for (; hot < cold; hot += 64) __builtin_prefetch(hot);
    }

private:
    void advance(float dt);

    // Steps of up to this many properties keep them inside the step itself: a frame then reads
    // one object per step instead of chasing a second allocation.
    static constexpr size_t INLINE_PROPERTIES = 3;

    std::span<Utils::PropertyReference> properties() {
        return {_propertyCount <= INLINE_PROPERTIES ? _inlineProperties.data() : _moreProperties.data(),
                _propertyCount};
    }
    std::span<const Utils::PropertyReference> properties() const {
        return {_propertyCount <= INLINE_PROPERTIES ? _inlineProperties.data() : _moreProperties.data(),
                _propertyCount};
    }

    // Per-frame state first, so that a running step touches as few cache lines as it can.
    float _delay;
    float _progress = 0.0f;
    float _duration;
    float _postDelay;
    EaseDelegate _easeFunction;
    bool _started = false;
    std::uint32_t _propertyCount = 0;
    std::array<Utils::PropertyReference, INLINE_PROPERTIES> _inlineProperties;
    std::vector<Utils::PropertyReference> _moreProperties;
    std::function<void()> _completionHandler;
};

}  // namespace QZ::Tween
