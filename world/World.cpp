#include "world/World.h"

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "app/ConstantsEvent.h"
#include "engine/core/Scene.h"
#include "qz/assets/Manifest.h"
#include "services/Services.h"
#include "services/camera/ArSession.h"

World::World() {
    _currentScene = Manifest::Scene::EmptyScene;
    _setState(WORLD_STATE::INIT);
}

World::~World() = default;

void World::_setState(WORLD_STATE pState) {
    _state = pState;
    if (pState == WORLD_STATE::INIT) {
        _initComplete = false;
        _sceneLoaded = false;
        _sceneLoadOperation.reset();
        _loadScene();
    }
}

void World::_loadScene() {
    _currentScene = Manifest::Scene::PhotoScene;
    // Replaces the current scene; the controller's object is kept across loads.
    _sceneLoadOperation = engine::SceneManager::loadSceneAsync(_currentScene);
}

void World::update(float) {
    if (_state != WORLD_STATE::INIT) return;
    if (!_sceneLoadOperation || !_sceneLoadOperation->isDone() || _sceneLoaded) return;
    if (!services::Services::arSession().isTracking()) return;
    if (!QZ::Cloud::getBool(CLOUD::BOOL_REMOTE_SETTINGS_LOADED)) return;
    _sceneLoadOperation.reset();
    _initComplete = true;
    _sceneLoaded = true;
    ConstantsEvent::dispatchFlow(FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE);
}

void World::fixedUpdate() {}
void World::lateUpdate() {}
void World::startGame() {}
void World::onGamePaused() {}
void World::onGameUnpaused() {}

void World::dispose() {
    _initComplete = false;
    _state = WORLD_STATE::EXIT;
    const bool arSceneStillLoading = _sceneLoadOperation && !_sceneLoadOperation->isDone();
    _sceneLoadOperation.reset();
    engine::SceneManager::loadScene(Manifest::Scene::EmptyScene);
    // A scene load cannot be called off: one queued behind it lands last, so leaving while the
    // AR scene is still loading never ends in the AR scene with no world to run it.
    if (arSceneStillLoading) engine::SceneManager::loadSceneAsync(Manifest::Scene::EmptyScene);
}
