#include "engine/core/Time.h"

#include <algorithm>

namespace engine {
namespace {

struct TimeState {
    float delta = 0, unscaledDelta = 0, scale = 1, fixedStep = 0.02f;
    double time = 0, unscaledTime = 0;
    long frames = 0;
};

TimeState& state() {
    static TimeState s;
    return s;
}

}  // namespace

float Time::deltaTime() { return state().delta; }
float Time::unscaledDeltaTime() { return state().unscaledDelta; }
double Time::time() { return state().time; }
double Time::unscaledTime() { return state().unscaledTime; }
float Time::timeScale() { return state().scale; }
void Time::timeScale(float scale) { state().scale = std::max(0.0f, scale); }
float Time::fixedDeltaTime() { return state().fixedStep; }
void Time::fixedDeltaTime(float step) { state().fixedStep = std::max(1e-4f, step); }
long Time::frameCount() { return state().frames; }

void Time::beginFrame(float unscaledDelta) {
    auto& s = state();
    s.unscaledDelta = std::max(0.0f, unscaledDelta);
    s.delta = s.unscaledDelta * s.scale;
    s.unscaledTime += s.unscaledDelta;
    s.time += s.delta;
    ++s.frames;
}

}  // namespace engine
