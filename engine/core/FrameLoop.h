#pragma once
// One frame of the app, in this order: (the host has pumped its events into the input state)
// main-thread tasks; physics steps at the fixed rate (fixedUpdate); onStart of newly active
// components and update of every active component in scene order; frame routines; lateUpdate;
// engine systems that follow the frame's updates (the audio mixer); render; end-of-frame
// routines; destruction of the objects destroyed during the frame.
#include <functional>

namespace engine {

enum class FrameStage {
    BeforeUpdate,  // engine systems that turn input into events (UI clicks)
    FixedStep,     // physics, once per fixed step
    Render,        // cameras and canvases
    AfterUpdate,   // after lateUpdate, before rendering: the audio mixer renders the frame's samples
};

class FrameLoop {
public:
    static void tick(float unscaledDelta);
    // Engine systems hook into the frame at a stage; they run in the order added.
    static void addSystem(FrameStage stage, std::function<void()> system);
};

}  // namespace engine
