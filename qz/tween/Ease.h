#pragma once
// Easing curves: t = time elapsed in the step, b = start value, c = change (destination minus
// start), d = duration; each returns the value at time t. Single precision throughout. The
// unprefixed In, Out and InOut are the quadratic curves; the OutIn variants follow the Out curve
// from b to b + c/2 over the first half and the In curve from there to b + c over the second.

namespace QZ::Tween {

using EaseDelegate = float (*)(float t, float b, float c, float d);

class Ease {
public:
    static float Linear(float t, float b, float c, float d);

    static float In(float t, float b, float c, float d);
    static float Out(float t, float b, float c, float d);
    static float InOut(float t, float b, float c, float d);

    static float CubicIn(float t, float b, float c, float d);
    static float CubicOut(float t, float b, float c, float d);
    static float CubicInOut(float t, float b, float c, float d);
    static float CubicOutIn(float t, float b, float c, float d);

    static float QuartIn(float t, float b, float c, float d);
    static float QuartOut(float t, float b, float c, float d);
    static float QuartInOut(float t, float b, float c, float d);
    static float QuartOutIn(float t, float b, float c, float d);

    static float QuintIn(float t, float b, float c, float d);
    static float QuintOut(float t, float b, float c, float d);
    static float QuintInOut(float t, float b, float c, float d);
    static float QuintOutIn(float t, float b, float c, float d);

    static float SineIn(float t, float b, float c, float d);
    static float SineOut(float t, float b, float c, float d);
    static float SineInOut(float t, float b, float c, float d);
    static float SineOutIn(float t, float b, float c, float d);

    static float CircIn(float t, float b, float c, float d);
    static float CircOut(float t, float b, float c, float d);
    static float CircInOut(float t, float b, float c, float d);
    static float CircOutIn(float t, float b, float c, float d);

    static float ExpoIn(float t, float b, float c, float d);
    static float ExpoOut(float t, float b, float c, float d);
    static float ExpoInOut(float t, float b, float c, float d);
    static float ExpoOutIn(float t, float b, float c, float d);

    // Period 0.3·d (in-out and out-in: 0.45·d), amplitude c, phase a quarter period.
    static float ElasticIn(float t, float b, float c, float d);
    static float ElasticOut(float t, float b, float c, float d);
    static float ElasticInOut(float t, float b, float c, float d);
    static float ElasticOutIn(float t, float b, float c, float d);

    // Overshoot 1.70158 (in-out and out-in: 1.70158 × 1.525).
    static float BackIn(float t, float b, float c, float d);
    static float BackOut(float t, float b, float c, float d);
    static float BackInOut(float t, float b, float c, float d);
    static float BackOutIn(float t, float b, float c, float d);

    static float BounceIn(float t, float b, float c, float d);
    static float BounceOut(float t, float b, float c, float d);
    static float BounceInOut(float t, float b, float c, float d);
    static float BounceOutIn(float t, float b, float c, float d);
};

}  // namespace QZ::Tween
