#pragma once
// Runs frames the way the headless host does: input moved on, then one frame of the loop.
#include "engine/core/FrameLoop.h"
#include "engine/input/Input.h"

namespace testing_support {

inline void runFrame(float dt = 1.0f / 60.0f) {
    engine::Input::beginFrame(dt);
    engine::FrameLoop::tick(dt);
}

inline void runFrames(int count, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < count; ++i) runFrame(dt);
}

}  // namespace testing_support
