#pragma once
// Ready-made animations of a SceneObjectTween on a given runner. Each runs on the thread ""
// (jiggleRotation on "jiggle"): the first step replaces what that thread was doing and waits
// pDelay, the following ones queue behind it. Each returns the last step created, to which the
// caller may attach a completion callback; nullptr (and a log line) without a target.
//
// The bounces animate `scale` (and, for the rocks, `rotationZ`); with pDoInit they first
// activate the object and set the starting scale (and rotation). The slides and the slam move
// the world position (`worldX`, `worldY`); the jiggle turns the world rotation about z
// (`rotation`).
#include <memory>

#include "qz/tween/TweenStep.h"

namespace QZ::Tween {

class SceneObjectTween;
class Tweener;

class TweenUtils {
public:
    // From a squashed start (scale 0.01, 0.1, 0.1) up past 1.1, then settles on 1.
    static std::shared_ptr<TweenStep> easeBounceIn(SceneObjectTween* pTarget, Tweener& pTweener, bool pDoInit = true,
                                                   float pDelay = 0.0f);
    // From 1 up to 1.1, then down to 0.1; the object stays active.
    static std::shared_ptr<TweenStep> easeBounceOut(SceneObjectTween* pTarget, Tweener& pTweener, bool pDoInit = true,
                                                    float pDelay = 0.0f);
    // From scale x 0.1 up to 1.1, then an elastic half second to 1.
    static std::shared_ptr<TweenStep> easeElasticBounceIn(SceneObjectTween* pTarget, Tweener& pTweener,
                                                          bool pDoInit = true, float pDelay = 0.0f);
    // As the bounce in, tilting to pRockAngle degrees about z on the way up and back to 0.
    static std::shared_ptr<TweenStep> easeRockBounceIn(SceneObjectTween* pTarget, Tweener& pTweener, float pRockAngle,
                                                       bool pDoInit = true, float pDelay = 0.0f);
    static std::shared_ptr<TweenStep> easeRockBounceOut(SceneObjectTween* pTarget, Tweener& pTweener, float pRockAngle,
                                                        float pDelay = 0.0f);

    // Jumps to (pStartX, pStartY, 0) in the world and slides back to where it was in 0.5 s.
    static std::shared_ptr<TweenStep> easeSlideIn(SceneObjectTween* pTarget, Tweener& pTweener, float pStartX,
                                                  float pStartY, float pDelay = 0.0f);
    // Slides to (pDestX, pDestY) in the world in 0.5 s.
    static std::shared_ptr<TweenStep> easeSlideOut(SceneObjectTween* pTarget, Tweener& pTweener, float pDestX,
                                                   float pDestY, float pDelay = 0.0f);
    // Hits (pDestX, pDestY), recoils by 15 % of the travel and hits it again.
    static std::shared_ptr<TweenStep> easeSlamIn(SceneObjectTween* pTarget, Tweener& pTweener, float pDestX,
                                                 float pDestY, float pDelay = 0.0f);
    // Swings about z by ±10·m then ±5·m degrees and comes back to the angle it started from.
    static std::shared_ptr<TweenStep> jiggleRotation(SceneObjectTween* pTarget, Tweener& pTweener, float pMagnitude,
                                                     float pDelay = 0.0f);
};

}  // namespace QZ::Tween
