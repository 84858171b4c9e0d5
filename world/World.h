#pragma once
// The AR world controller, owned by the app controller, which builds it, updates it every frame
// with the unscaled frame time clamped to 0.1 s while the app is not paused, starts it when the
// camera HUD opens and disposes it on exit. A world is never reused after dispose.
//
// The part of the world that exists so far is its loading: construction starts loading the AR
// scene, and once that scene is loaded, the AR session tracks and the start-up settings check
// has set "bool_remote_settings_loaded", the world announces GAMEPLAY_LOADING_COMPLETE (once)
// so the controller can move on from the loading screen. Until then the loading screen stays,
// however long that takes. Disposing returns to the empty scene.
#include <memory>

#include "app/Enumerations.h"

namespace engine {
class SceneLoad;
}

class World {
public:
    World();
    virtual ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    virtual void update(float dt);
    virtual void fixedUpdate();
    virtual void lateUpdate();
    virtual void startGame();
    virtual void onGamePaused();
    virtual void onGameUnpaused();
    virtual void dispose();

protected:
    virtual void _setState(WORLD_STATE pState);
    virtual void _loadScene();

    WORLD_STATE _state = WORLD_STATE::INIT;
    bool _sceneLoaded = false;
    bool _initComplete = false;
    std::shared_ptr<engine::SceneLoad> _sceneLoadOperation;
    int _currentScene = 1;
};
