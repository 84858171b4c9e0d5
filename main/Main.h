#pragma once
// The application controller: a component on the start scene's object "Main", kept across scene
// loads, alive for the whole run. It owns the one World, drives the app's per-frame loop, and is
// the only place where flow events (FLOW_EVENT on ConstantsEvent::eventFlow) are acted on:
// screens and the world raise them, Main opens and closes screens, pauses, and builds, starts and
// disposes the world. It saves the persistent state when the app goes to the background or
// quits, and announces changes of the screen size and the device orientation on the bus.
//
// Each frame: the screen manager gets the unscaled frame time, then eventUpdateUnscaledTime,
// eventUpdate (scaled: 0 while paused) and eventUpdateDebug are raised, then the world is
// updated with the unscaled frame time clamped to 0.1 s, unless paused.
#include <glm/vec2.hpp>
#include <memory>

#include "app/Enumerations.h"
#include "engine/core/Component.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "qz/utils/FrameEvents.h"

namespace engine {
class Canvas;
}

class World;

class Main : public engine::Component {
public:
    // Longest step the world takes in one frame, seconds.
    static constexpr float MAX_WORLD_STEP = 0.1f;
    static constexpr const char* FINE_LOCATION = "android.permission.ACCESS_FINE_LOCATION";

    ~Main() override;

    // True while a pause screen or the photo preview is open.
    static bool PAUSED() { return _paused; }

    // The per-frame callbacks; anyone may subscribe.
    static constinit inline engine::Multicast<float>& eventUpdate = QZ::FrameEvents::eventUpdate;
    static constinit inline engine::Multicast<float>& eventUpdateUnscaledTime =
        QZ::FrameEvents::eventUpdateUnscaledTime;
    static constinit inline engine::Multicast<>& eventUpdateDebug = QZ::FrameEvents::eventUpdateDebug;

    // The last announced screen size (pixels) and device orientation.
    glm::vec2 resolution{0};
    engine::DeviceOrientation orientation = engine::DeviceOrientation::Unknown;

    void handleFlowEvent(FLOW_EVENT pEvent);

protected:
    void onCreate() override;
    void onStart() override;
    void update() override;
    void fixedUpdate() override;
    void lateUpdate() override;
    void onDestroy() override;

    void _loadNextLevel();
    void _exitToMainMenu();
    void _pause();
    void _unpause();
    void _buildWorld();
    void _destroyWorld();
    virtual void _setDefaults();
    // A new world, which starts loading the AR scene.
    virtual std::shared_ptr<World> _newWorld();

    engine::Canvas* _mainCanvas = nullptr;
    std::shared_ptr<World> _world;

private:
    void _bringUpSocialSdk();
    void _onApplicationNotice(engine::Application::Notice pNotice);
    engine::FrameRoutine CheckForChange();

    static inline bool _paused = false;
    int _applicationListener = -1;
};
