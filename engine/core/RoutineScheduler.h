#pragma once
// Keeps the running frame routines and resumes them at the frame loop's resumption points.
#include <cstddef>

#include "engine/core/FrameRoutine.h"

namespace engine {

class RoutineScheduler {
public:
    static void start(Component* owner, FrameRoutine routine);
    static void stopAll(Component* owner);
    // After update: next-frame waits, elapsed waits and met conditions.
    static void resumeFrame();
    // After rendering.
    static void resumeEndOfFrame();
    static size_t running();
};

}  // namespace engine
