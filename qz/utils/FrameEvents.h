#pragma once
// The three per-frame callbacks of the app controller. They are declared here, below the
// framework library, because the asset and sound managers tick on them and the library may not
// see the controller; `Main` exposes them under its own names (Main::eventUpdate, ...) and raises
// them every frame.
#include "engine/core/Multicast.h"
#include "engine/core/ProcessLifetime.h"

namespace QZ {

class FrameEvents {
    static inline constinit engine::ProcessLifetime<engine::Multicast<float>> _update{};
    static inline constinit engine::ProcessLifetime<engine::Multicast<float>> _updateUnscaledTime{};
    static inline constinit engine::ProcessLifetime<engine::Multicast<>> _updateDebug{};

public:
    FrameEvents() = delete;

    // The scaled frame time (0 while paused).
    static constinit inline engine::Multicast<float>& eventUpdate = _update.value;
    // The unscaled frame time: runs while paused.
    static constinit inline engine::Multicast<float>& eventUpdateUnscaledTime = _updateUnscaledTime.value;
    static constinit inline engine::Multicast<>& eventUpdateDebug = _updateDebug.value;
};

}  // namespace QZ
