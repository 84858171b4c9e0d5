/*
 * Builds short scale, rotation and position animations out of queued tween steps. Each function
 * turns away a null target, puts the object into a starting pose where it needs one, and chains
 * its steps through a temporary Sequence that hands them to the runner in order. Only the starting
 * pose takes effect during the call; the runner's update plays the steps later. Since the first
 * step overwrites its thread, a new animation on the same target, runner and thread discards the
 * one still running there.
 */
#include "qz/tween/TweenUtils.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "qz/tween/Ease.h"
#include "qz/tween/SceneObjectTween.h"
#include "qz/tween/Tweener.h"

namespace QZ::Tween {

namespace {

// Seconds for one bounce step, so a bounce of two such steps takes 0.3 s after its delay.
constexpr float BOUNCE_STEP = 0.15f;

// The steps of one animation: the first replaces the thread's work and waits the delay, the rest
// queue behind it.
class Sequence {
public:
    Sequence(SceneObjectTween* target, Tweener& tweener, float delay, std::string thread = "")
        : _target(target), _tweener(tweener), _delay(delay), _thread(std::move(thread)) {}

    // An empty _last marks the first call, and only that one carries the delay and the overwrite.
    // Later steps must not overwrite, since stopping the thread again would throw away the steps
    // just queued. With a delay of 1, two steps get delays of 1 and 0.
    Sequence& then(float duration, EaseDelegate ease, const std::vector<Prop>& properties) {
        Info info(_target, duration, ease, _last ? 0.0f : _delay);
        info.overwrite = !_last;
        info.thread = _thread;
        _last = _tweener.tween(info, properties);
        return *this;
    }
    std::shared_ptr<TweenStep> last() const { return _last; }

private:
    // Target and runner are borrowed, not owned; a Sequence lives only for the one expression that
    // builds the chain.
    SceneObjectTween* _target;
    Tweener& _tweener;
    float _delay;
    std::string _thread;
    std::shared_ptr<TweenStep> _last;
};

// Logs the calling operation by name and returns false, upon which the callers return nullptr;
// code that chains settings onto their result has to check it first.
bool hasTarget(const SceneObjectTween* target, const char* operation) {
    if (target) return true;
    engine::Log::info(std::string("[TweenUtils](") + operation + ") No target.");
    return false;
}

void activate(SceneObjectTween& target) { target.sceneObject().setActive(true); }

}  // namespace

// Activation and starting scale apply at once, not after pDelay, so a delayed bounce waits in its
// squashed pose. Without pDoInit the object keeps its current scale and active state.
std::shared_ptr<TweenStep> TweenUtils::easeBounceIn(SceneObjectTween* pTarget, Tweener& pTweener, bool pDoInit,
                                                    float pDelay) {
    if (!hasTarget(pTarget, "easeBounceIn")) return nullptr;
    if (pDoInit) {
        activate(*pTarget);
        // A squashed start: the first step reads x and scales all three axes from there.
        pTarget->scaleX(0.01f);
        pTarget->scaleY(0.1f);
        pTarget->scaleZ(0.1f);
    }
    return Sequence(pTarget, pTweener, pDelay)
        .then(BOUNCE_STEP, &Ease::Out, {Prop("scale", 1.1f)})
        .then(BOUNCE_STEP, &Ease::In, {Prop("scale", 1.0f)})
        .last();
}

// The last scale is 0.1, not 0, so hiding the object is up to the caller, for instance in a
// completion callback on the returned step.
std::shared_ptr<TweenStep> TweenUtils::easeBounceOut(SceneObjectTween* pTarget, Tweener& pTweener, bool pDoInit,
                                                     float pDelay) {
    if (!hasTarget(pTarget, "easeBounceOut")) return nullptr;
    if (pDoInit) {
        activate(*pTarget);
        pTarget->scale(1.0f);
    }
    return Sequence(pTarget, pTweener, pDelay)
        .then(BOUNCE_STEP, &Ease::Out, {Prop("scale", 1.1f)})
        .then(BOUNCE_STEP, &Ease::In, {Prop("scale", 0.1f)})
        .last();
}

std::shared_ptr<TweenStep> TweenUtils::easeElasticBounceIn(SceneObjectTween* pTarget, Tweener& pTweener, bool pDoInit,
                                                           float pDelay) {
    if (!hasTarget(pTarget, "easeElasticBounceIn")) return nullptr;
    if (pDoInit) {
        activate(*pTarget);
        // Setting x is enough for the animation, because a scale step reads its start from x and
        // applies it to all three axes.
        pTarget->scaleX(0.1f);
    }
    return Sequence(pTarget, pTweener, pDelay)
        .then(BOUNCE_STEP, &Ease::Out, {Prop("scale", 1.1f)})
        .then(0.5f, &Ease::ElasticOut, {Prop("scale", 1.0f)})
        .last();
}

std::shared_ptr<TweenStep> TweenUtils::easeRockBounceIn(SceneObjectTween* pTarget, Tweener& pTweener, float pRockAngle,
                                                        bool pDoInit, float pDelay) {
    if (!hasTarget(pTarget, "easeRockBounceIn")) return nullptr;
    if (pDoInit) {
        activate(*pTarget);
        pTarget->scaleX(0.1f);
        pTarget->rotation(0.0f);
    }
    // Scale and tilt share each step and so stay in time: with pRockAngle 15 the object reaches
    // scale 1.1 and 15 degrees together after 0.15 s, then 1 and 0 degrees after 0.3 s.
    return Sequence(pTarget, pTweener, pDelay)
        .then(BOUNCE_STEP, &Ease::Out, {Prop("scale", 1.1f), Prop("rotationZ", pRockAngle)})
        .then(BOUNCE_STEP, &Ease::In, {Prop("scale", 1.0f), Prop("rotationZ", 0.0f)})
        .last();
}

// Unlike the other bounces it has no starting pose: it neither activates the object nor resets its
// scale or angle.
std::shared_ptr<TweenStep> TweenUtils::easeRockBounceOut(SceneObjectTween* pTarget, Tweener& pTweener, float pRockAngle,
                                                         float pDelay) {
    if (!hasTarget(pTarget, "easeRockBounceOut")) return nullptr;
    return Sequence(pTarget, pTweener, pDelay)
        .then(BOUNCE_STEP, &Ease::Out, {Prop("scale", 1.1f), Prop("rotationZ", pRockAngle)})
        .then(BOUNCE_STEP, &Ease::In, {Prop("scale", 0.1f), Prop("rotationZ", 0.0f)})
        .last();
}

std::shared_ptr<TweenStep> TweenUtils::easeSlideIn(SceneObjectTween* pTarget, Tweener& pTweener, float pStartX,
                                                   float pStartY, float pDelay) {
    if (!hasTarget(pTarget, "easeSlideIn")) return nullptr;
    engine::Transform* placement = pTarget->rootTransform();
    if (!placement) return nullptr;
    // Has to be read before the jump below, as it becomes the destination; the object should
    // therefore stand at its final place when this is called.
    const glm::vec3 home = placement->position();
    placement->position({pStartX, pStartY, 0.0f});
    // Activated only after the jump, so that it does not become active at its resting place first.
    activate(*pTarget);
    return Sequence(pTarget, pTweener, pDelay)
        .then(0.5f, &Ease::Out, {Prop("worldX", home.x), Prop("worldY", home.y)})
        .last();
}

std::shared_ptr<TweenStep> TweenUtils::easeSlideOut(SceneObjectTween* pTarget, Tweener& pTweener, float pDestX,
                                                    float pDestY, float pDelay) {
    if (!hasTarget(pTarget, "easeSlideOut")) return nullptr;
    activate(*pTarget);
    return Sequence(pTarget, pTweener, pDelay)
        .then(0.5f, &Ease::In, {Prop("worldX", pDestX), Prop("worldY", pDestY)})
        .last();
}

std::shared_ptr<TweenStep> TweenUtils::easeSlamIn(SceneObjectTween* pTarget, Tweener& pTweener, float pDestX,
                                                  float pDestY, float pDelay) {
    if (!hasTarget(pTarget, "easeSlamIn")) return nullptr;
    activate(*pTarget);
    // The start is measured at the call, not when the delay ends. Going from x 0 to 100, the
    // recoil point is 100 - 0.15 * 100 = 85, and the three steps take 0.6 s in all.
    const float startX = pTarget->worldX();
    const float startY = pTarget->worldY();
    const float recoilX = pDestX - 0.15f * (pDestX - startX);
    const float recoilY = pDestY - 0.15f * (pDestY - startY);
    return Sequence(pTarget, pTweener, pDelay)
        .then(0.3f, &Ease::In, {Prop("worldX", pDestX), Prop("worldY", pDestY)})
        .then(0.15f, &Ease::Out, {Prop("worldX", recoilX), Prop("worldY", recoilY)})
        .then(0.15f, &Ease::In, {Prop("worldX", pDestX), Prop("worldY", pDestY)})
        .last();
}

std::shared_ptr<TweenStep> TweenUtils::jiggleRotation(SceneObjectTween* pTarget, Tweener& pTweener, float pMagnitude,
                                                      float pDelay) {
    if (!hasTarget(pTarget, "jiggleRotation")) return nullptr;
    // The angle at the call is both the centre of the swings and the final destination.
    const float a = pTarget->rotation();
    const float m = pMagnitude;
    // The absolute value keeps durations positive, while a negative magnitude just swings the
    // other way first. With a = 30 and m = 1 the angles are 40, 20, 35, 25 and 30, over 0.08 + 4 *
    // 0.16 = 0.72 s.
    const float swing = std::abs(m) * 0.16f;
    // A thread of its own lets the jiggle run beside a bounce or slide of the same target; a
    // second jiggle still replaces the first.
    return Sequence(pTarget, pTweener, pDelay, "jiggle")
        .then(std::abs(m) * 0.08f, &Ease::InOut, {Prop("rotation", a + 10.0f * m)})
        .then(swing, &Ease::InOut, {Prop("rotation", a - 10.0f * m)})
        .then(swing, &Ease::InOut, {Prop("rotation", a + 5.0f * m)})
        .then(swing, &Ease::InOut, {Prop("rotation", a - 5.0f * m)})
        .then(swing, &Ease::InOut, {Prop("rotation", a)})
        .last();
}

}  // namespace QZ::Tween
