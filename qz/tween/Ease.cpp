/*
 * Turns elapsed time into an eased value with stateless functions of one shared signature, so a
 * caller can hold any of them as an EaseDelegate. Typically t is scaled to a fraction of d,
 * shaped, multiplied by c and offset by b. Many two-phase curves scale by half the duration
 * instead, so 1 marks the middle and 2 the end. No curve checks its input: d must be non-zero, and
 * t is expected to lie between 0 and d.
 */
#include "qz/tween/Ease.h"

#include <cmath>

namespace QZ::Tween {

namespace {

constexpr float PI = 3.14159265f;
constexpr float HALF_PI = PI / 2.0f;
constexpr float TWO_PI = PI * 2.0f;
constexpr float BACK = 1.70158f;
constexpr float BACK_IN_OUT = 2.5949095f;  // 1.70158 × 1.525

// For t in range the callers' exponents run from -10 to 0, so the factor lies between 1/1024 and
// 1. It never reaches 0, which is why they return some end values directly.
float pow2(float exponent) { return std::pow(2.0f, exponent); }

}  // namespace

float Ease::Linear(float t, float b, float c, float d) { return c * t / d + b; }

// Quadratic.

float Ease::In(float t, float b, float c, float d) {
    t /= d;
    return c * t * t + b;
}

float Ease::Out(float t, float b, float c, float d) {
    t /= d;
    return -c * t * (t - 2.0f) + b;
}

float Ease::InOut(float t, float b, float c, float d) {
    t /= d / 2.0f;
    if (t < 1.0f) return c / 2.0f * t * t + b;
    // Both pieces give c/2 at t = 1, so the curve has no jump. With b = 0, c = 8, d = 2 and t =
    // 1.5 this yields -4 × (0.5 × -1.5 - 1) = 7.
    return -c / 2.0f * ((t - 1.0f) * (t - 3.0f) - 1.0f) + b;
}

// Cubic.

float Ease::CubicIn(float t, float b, float c, float d) {
    t /= d;
    return c * t * t * t + b;
}

float Ease::CubicOut(float t, float b, float c, float d) {
    t = t / d - 1.0f;
    return c * (t * t * t + 1.0f) + b;
}

float Ease::CubicInOut(float t, float b, float c, float d) {
    t /= d / 2.0f;
    if (t < 1.0f) return c / 2.0f * t * t * t + b;
    t -= 2.0f;
    return c / 2.0f * (t * t * t + 2.0f) + b;
}

float Ease::CubicOutIn(float t, float b, float c, float d) {
    // u runs from -1 to 1, and an odd power keeps its sign, so one formula serves both halves.
    // With b = 0, c = 8, d = 2 and t = 0.5, u is -0.5 and the result 4 × (-0.125 + 1) = 3.5.
    const float u = t / (d / 2.0f) - 1.0f;
    return c / 2.0f * (u * u * u + 1.0f) + b;
}

// Quartic.

float Ease::QuartIn(float t, float b, float c, float d) {
    t /= d;
    return c * t * t * t * t + b;
}

float Ease::QuartOut(float t, float b, float c, float d) {
    t = t / d - 1.0f;
    // The even power is positive on both sides of zero, so the sign of c is flipped here, unlike
    // in the cubic and quintic versions.
    return -c * (t * t * t * t - 1.0f) + b;
}

float Ease::QuartInOut(float t, float b, float c, float d) {
    t /= d / 2.0f;
    if (t < 1.0f) return c / 2.0f * t * t * t * t + b;
    t -= 2.0f;
    return -c / 2.0f * (t * t * t * t - 2.0f) + b;
}

float Ease::QuartOutIn(float t, float b, float c, float d) {
    const float T = t / (d / 2.0f);
    const float u = T - 1.0f;
    // An even power loses the sign of u, so each half needs its own formula; both give c/2 at u =
    // 0.
    if (T < 1.0f) return -c / 2.0f * (u * u * u * u - 1.0f) + b;
    return c / 2.0f * (u * u * u * u + 1.0f) + b;
}

// Quintic.

float Ease::QuintIn(float t, float b, float c, float d) {
    t /= d;
    return c * t * t * t * t * t + b;
}

float Ease::QuintOut(float t, float b, float c, float d) {
    t = t / d - 1.0f;
    return c * (t * t * t * t * t + 1.0f) + b;
}

float Ease::QuintInOut(float t, float b, float c, float d) {
    t /= d / 2.0f;
    if (t < 1.0f) return c / 2.0f * t * t * t * t * t + b;
    t -= 2.0f;
    return c / 2.0f * (t * t * t * t * t + 2.0f) + b;
}

float Ease::QuintOutIn(float t, float b, float c, float d) {
    const float u = t / (d / 2.0f) - 1.0f;
    return c / 2.0f * (u * u * u * u * u + 1.0f) + b;
}

// Sine.

float Ease::SineIn(float t, float b, float c, float d) { return -c * std::cos(t / d * HALF_PI) + c + b; }

float Ease::SineOut(float t, float b, float c, float d) { return c * std::sin(t / d * HALF_PI) + b; }

float Ease::SineInOut(float t, float b, float c, float d) { return -c / 2.0f * (std::cos(PI * t / d) - 1.0f) + b; }

float Ease::SineOutIn(float t, float b, float c, float d) {
    const float T = t / (d / 2.0f);
    if (T < 1.0f) return c / 2.0f * std::sin(T * HALF_PI) + b;
    // Continues from c/2: at T = 1 the cosine is 1, giving -c/2 × (1 - 2), and at T = 2 it is 0,
    // giving c.
    return -c / 2.0f * (std::cos((T - 1.0f) * HALF_PI) - 2.0f) + b;
}

// Circular.

float Ease::CircIn(float t, float b, float c, float d) {
    t /= d;
    // The root needs t within 0 to 1; a time past d makes its argument negative and the result
    // NaN. The other circular curves have the same limit.
    return -c * (std::sqrt(1.0f - t * t) - 1.0f) + b;
}

float Ease::CircOut(float t, float b, float c, float d) {
    t = t / d - 1.0f;
    return c * std::sqrt(1.0f - t * t) + b;
}

float Ease::CircInOut(float t, float b, float c, float d) {
    t /= d / 2.0f;
    if (t < 1.0f) return -c / 2.0f * (std::sqrt(1.0f - t * t) - 1.0f) + b;
    t -= 2.0f;
    return c / 2.0f * (std::sqrt(1.0f - t * t) + 1.0f) + b;
}

float Ease::CircOutIn(float t, float b, float c, float d) {
    const float T = t / (d / 2.0f);
    const float u = T - 1.0f;
    if (T < 1.0f) return c / 2.0f * std::sqrt(1.0f - u * u) + b;
    return c / 2.0f * (2.0f - std::sqrt(1.0f - u * u)) + b;
}

// Exponential.

float Ease::ExpoIn(float t, float b, float c, float d) { return t == 0.0f ? b : c * pow2(10.0f * (t / d - 1.0f)) + b; }

float Ease::ExpoOut(float t, float b, float c, float d) {
    // Without the test the end would fall short by c/1024. The start needs none, because 1 - 2^0
    // is exactly 0.
    return t == d ? b + c : c * (1.0f - pow2(-10.0f * t / d)) + b;
}

float Ease::ExpoInOut(float t, float b, float c, float d) {
    if (t == 0.0f) return b;
    if (t == d) return b + c;
    t /= d / 2.0f;
    if (t < 1.0f) return c / 2.0f * pow2(10.0f * (t - 1.0f)) + b;
    t -= 1.0f;
    return c / 2.0f * (2.0f - pow2(-10.0f * t)) + b;
}

float Ease::ExpoOutIn(float t, float b, float c, float d) {
    // Each half runs a full curve of duration d at double speed over half the change. At t = d/2
    // ExpoIn receives 0 and returns exactly b + c/2.
    if (t < d / 2.0f) return ExpoOut(t * 2.0f, b, c / 2.0f, d);
    return ExpoIn(t * 2.0f - d, b + c / 2.0f, c / 2.0f, d);
}

// Elastic.

float Ease::ElasticIn(float t, float b, float c, float d) {
    if (t == 0.0f) return b;
    t /= d;
    // The decaying sine leaves a remainder of up to c/1024 at the far end, so both ends are
    // returned exactly.
    if (t == 1.0f) return b + c;
    const float p = d * 0.3f;
    // A quarter period of shift puts the sine at -1 where the envelope is 1, so the curve meets
    // its end there. Since p scales with d, the number of swings does not depend on the duration.
    const float s = p / 4.0f;
    t -= 1.0f;
    return -(c * pow2(10.0f * t) * std::sin((t * d - s) * TWO_PI / p)) + b;
}

float Ease::ElasticOut(float t, float b, float c, float d) {
    if (t == 0.0f) return b;
    t /= d;
    if (t == 1.0f) return b + c;
    const float p = d * 0.3f;
    const float s = p / 4.0f;
    return c * pow2(-10.0f * t) * std::sin((t * d - s) * TWO_PI / p) + c + b;
}

float Ease::ElasticInOut(float t, float b, float c, float d) {
    if (t == 0.0f) return b;
    t /= d / 2.0f;
    if (t == 2.0f) return b + c;
    const float p = d * 0.45f;
    const float s = p / 4.0f;
    // Centres time on the middle, where the envelope peaks; both branches give c/2 at t = 0.
    t -= 1.0f;
    if (t < 0.0f) return -0.5f * (c * pow2(10.0f * t) * std::sin((t * d - s) * TWO_PI / p)) + b;
    return c * pow2(-10.0f * t) * std::sin((t * d - s) * TWO_PI / p) * 0.5f + c + b;
}

float Ease::ElasticOutIn(float t, float b, float c, float d) {
    if (t == 0.0f) return b;
    const float T = t / (d / 2.0f);
    if (T == 2.0f) return b + c;
    const float p = d * 0.45f;
    const float s = p / 4.0f;
    // The envelope shrinks towards the middle and grows again after it; both forms equal 2^-10 at
    // T = 1, so they join.
    const float k = T < 1.0f ? pow2(-10.0f * T) : pow2(10.0f * (T - 2.0f));
    return c / 2.0f + c / 2.0f * k * std::sin((T * d - s) * TWO_PI / p) + b;
}

// Back.

float Ease::BackIn(float t, float b, float c, float d) {
    t /= d;
    // The bracket is negative until t reaches about 0.63, so the value first moves away from the
    // destination, by about a tenth of c near t = 0.42.
    return c * t * t * ((BACK + 1.0f) * t - BACK) + b;
}

float Ease::BackOut(float t, float b, float c, float d) {
    t = t / d - 1.0f;
    return c * (t * t * ((BACK + 1.0f) * t + BACK) + 1.0f) + b;
}

float Ease::BackInOut(float t, float b, float c, float d) {
    // The larger constant makes up for halving the amplitude: each half still overshoots by about
    // a tenth of c.
    constexpr float s = BACK_IN_OUT;
    t /= d / 2.0f;
    if (t < 1.0f) return c / 2.0f * (t * t * ((s + 1.0f) * t - s)) + b;
    t -= 2.0f;
    return c / 2.0f * (t * t * ((s + 1.0f) * t + s) + 2.0f) + b;
}

float Ease::BackOutIn(float t, float b, float c, float d) {
    constexpr float s = BACK_IN_OUT;
    const float T = t / (d / 2.0f);
    const float u = T - 1.0f;
    // The sign switches so that the curve passes c/2 before the middle, returns to it at u = 0,
    // then dips back before heading to the end.
    const float k = T < 1.0f ? s : -s;
    return c / 2.0f * (u * u * ((s + 1.0f) * u + k) + 1.0f) + b;
}

// Bounce.

float Ease::BounceOut(float t, float b, float c, float d) {
    // Four parabolas that meet at the full change, each later one shallower. Subtracting the
    // middle of the segment centres its parabola: with b = 0, c = 64 and t = d/2, the shifted t is
    // about -0.045 and the result 64 × 0.765625 = 49.
    t /= d;
    if (t < 1.0f / 2.75f) return c * (7.5625f * t * t) + b;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return c * (7.5625f * t * t + 0.75f) + b;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return c * (7.5625f * t * t + 0.9375f) + b;
    }
    t -= 2.625f / 2.75f;
    return c * (7.5625f * t * t + 0.984375f) + b;
}

// BounceOut mirrored in time and value: for c = 64 and t = d/2 it gives 64 - 49 = 15. The inner b
// is 0 so that the start value is added only once.
float Ease::BounceIn(float t, float b, float c, float d) { return c - BounceOut(d - t, 0.0f, c, d) + b; }

float Ease::BounceInOut(float t, float b, float c, float d) {
    // Passing 0 as the start value lets the result be halved without halving b, which is added
    // afterwards.
    if (t < d / 2.0f) return BounceIn(t * 2.0f, 0.0f, c, d) * 0.5f + b;
    return BounceOut(t * 2.0f - d, 0.0f, c, d) * 0.5f + c * 0.5f + b;
}

float Ease::BounceOutIn(float t, float b, float c, float d) {
    if (t < d / 2.0f) return BounceOut(t * 2.0f, 0.0f, c, d) * 0.5f + b;
    return c / 2.0f + BounceIn(t * 2.0f - d, 0.0f, c, d) * 0.5f + b;
}

}  // namespace QZ::Tween
