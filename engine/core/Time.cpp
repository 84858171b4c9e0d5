/*
 * Keeps one clock for the whole process, which beginFrame moves on and the getters read, with
 * scaled and unscaled time side by side.
 */
#include "engine/core/Time.h"

#include <algorithm>

namespace engine {
namespace {

struct TimeState {
    float delta = 0, unscaledDelta = 0, scale = 1, fixedStep = 0.02f;
    double time = 0, unscaledTime = 0;
    long frames = 0;
};

TimeState& timeState() {
    static TimeState s;
    return s;
}

}  // namespace

float Time::deltaTime() { return timeState().delta; }
float Time::unscaledDeltaTime() { return timeState().unscaledDelta; }
double Time::time() { return timeState().time; }
double Time::unscaledTime() { return timeState().unscaledTime; }
float Time::timeScale() { return timeState().scale; }
// A negative scale becomes 0: scaled time can stop but not run backwards.
void Time::timeScale(float scale) { timeState().scale = std::max(0.0f, scale); }
float Time::fixedDeltaTime() { return timeState().fixedStep; }
void Time::fixedDeltaTime(float step) { timeState().fixedStep = std::max(1e-4f, step); }
long Time::frameCount() { return timeState().frames; }

void Time::beginFrame(float unscaledDelta) {
    auto& s = timeState();
    s.unscaledDelta = std::max(0.0f, unscaledDelta);
    // At scale 0.5 a 0.02 s frame adds 0.01 to time and 0.02 to unscaledTime. A new scale shows in
    // delta from the next beginFrame.
    s.delta = s.unscaledDelta * s.scale;
    s.unscaledTime += s.unscaledDelta;
    s.time += s.delta;
    ++s.frames;
}

}  // namespace engine
