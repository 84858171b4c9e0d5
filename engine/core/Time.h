#pragma once
// Frame time as the frame loop measured it. The loop calls beginFrame once per frame; everything
// else only reads.

namespace engine {

class Time {
public:
    static float deltaTime();  // scaled: 0 while the time scale is 0
    static float unscaledDeltaTime();
    static double time();  // scaled seconds since start
    static double unscaledTime();
    static float timeScale();
    static void timeScale(float scale);
    static float fixedDeltaTime();  // the physics step
    static void fixedDeltaTime(float step);
    static long frameCount();

    // Frame loop only.
    static void beginFrame(float unscaledDelta);
};

}  // namespace engine
