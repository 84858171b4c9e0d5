#include "main/Main.h"

#include <algorithm>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "app/ConstantsEvent.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/core/Time.h"
#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "hud/RecordingAlbum.h"
#include "photos/PlayerData.h"
#include "qz/assets/Manifest.h"
#include "screens/ScreenManager.h"
#include "services/Services.h"
#include "services/device/Permissions.h"
#include "services/device/SocialSdk.h"
#include "world/World.h"

using engine::Log;

ENGINE_COMPONENT(Main);

Main::~Main() = default;

void Main::onCreate() {
    Log::enabled(true);
    engine::SceneObject::keepAcrossLoads(&sceneObject());
    engine::SceneObject* canvas = engine::SceneObject::find("Main Canvas");
    _mainCanvas = canvas ? canvas->getComponent<engine::Canvas>() : nullptr;
    if (!_mainCanvas) Log::error("There is no UI canvas on a \"Main Canvas\" object: no screen can open");
}

void Main::onStart() {
    engine::Screen::sleepTimeout(engine::Screen::NEVER_SLEEP);
    ConstantsEvent::eventFlow.subscribe(this, &Main::handleFlowEvent);
    // The start-up settings check has nothing remote to wait for: it is done at once.
    QZ::Cloud::set(CLOUD::BOOL_REMOTE_SETTINGS_LOADED, true);
    _setDefaults();
    // A long photo list is read while the start scene, the splash and the AR scene come up; the
    // world restores the photos only once they are in (see INTRO_CLOSE).
    PlayerData::LoadInBackground();
    _bringUpSocialSdk();
    ScreenManager::init(_mainCanvas);
    _applicationListener = engine::Application::addListener(
        [this](engine::Application::Notice pNotice) { _onApplicationNotice(pNotice); });
    startRoutine(CheckForChange());
    _loadNextLevel();
    services::Permissions& permissions = services::Services::permissions();
    if (!permissions.hasPermission(FINE_LOCATION)) permissions.requestPermission(FINE_LOCATION);
}

void Main::_setDefaults() {
    QZ::Cloud::set(CLOUD::BOOL_FIRST_PLAY, true);
    QZ::Cloud::set(CLOUD::INT_HIGH_SCORE, 0);
}

void Main::_bringUpSocialSdk() {
    services::SocialSdk& social = services::Services::social();
    if (social.isInitialized()) {
        social.activateApp();
        return;
    }
    // The SDK outlives any one screen; the callbacks look it up again rather than keep anything.
    social.init(
        [] {
            services::SocialSdk& sdk = services::Services::social();
            if (sdk.isInitialized()) sdk.activateApp();
            else Log::info("Failed to Initialize the Social SDK");
        },
        [](bool) {});
}

void Main::_onApplicationNotice(engine::Application::Notice pNotice) {
    using Notice = engine::Application::Notice;
    // Coming back from the background needs nothing: the state in memory is current.
    if (pNotice == Notice::Background || pNotice == Notice::Quit) PlayerData::Save();
    // Recordings stopped just before the quit are still being written; the HUD that made them
    // may have closed since.
    if (pNotice == Notice::Quit) RecordingAlbum::finishAll();
}

void Main::onDestroy() {
    if (_applicationListener >= 0) engine::Application::removeListener(_applicationListener);
    _applicationListener = -1;
    ConstantsEvent::eventFlow.unsubscribe(this, &Main::handleFlowEvent);
}

void Main::handleFlowEvent(FLOW_EVENT pEvent) {
    Log::info("FLOW " + toString(pEvent));
    switch (pEvent) {
        case FLOW_EVENT::SPLASH_PLAY: _loadNextLevel(); break;
        case FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE:
            ScreenManager::closeAllScreens();
            Log::info("Load complete");
            ScreenManager::openScreen(Manifest::Screen::ScreenIntro);
            break;
        case FLOW_EVENT::GAMEPLAY_PAUSE:
            ScreenManager::openScreen(Manifest::Screen::ScreenPause);
            _pause();
            break;
        case FLOW_EVENT::PAUSE_RESUME_GAME:
            ScreenManager::closeScreen(Manifest::Screen::ScreenPause);
            _unpause();
            break;
        case FLOW_EVENT::PAUSE_EXIT_GAME:
        case FLOW_EVENT::GAMEPLAY_WIN:
        case FLOW_EVENT::GAMEPLAY_LOSE: _exitToMainMenu(); break;
        case FLOW_EVENT::IMAGE_PREVIEW_OPEN:
            ScreenManager::openScreen(Manifest::Screen::ScreenImagePreview);
            _pause();
            break;
        case FLOW_EVENT::IMAGE_PREVIEW_CLOSE:
            ScreenManager::closeScreen(Manifest::Screen::ScreenImagePreview);
            _unpause();
            break;
        case FLOW_EVENT::INTRO_OPEN: break;
        case FLOW_EVENT::INTRO_CLOSE:
            ScreenManager::closeAllScreens();
            ScreenManager::openScreen(Manifest::Screen::ScreenGameplay);
            // The world restores the saved photos as it starts: they must all be in by then.
            PlayerData::AwaitPhotos();
            if (_world) _world->startGame();
            break;
    }
}

void Main::_loadNextLevel() {
    ScreenManager::closeAllScreens();
    ScreenManager::openScreen(Manifest::Screen::ScreenLoading);
    _buildWorld();
}

void Main::_exitToMainMenu() {
    ScreenManager::closeAllScreens();
    ScreenManager::openScreen(Manifest::Screen::ScreenSplash);
    _unpause();
    _destroyWorld();
}

void Main::_pause() {
    _paused = true;
    engine::Time::timeScale(0);
    if (_world) _world->onGamePaused();
}

void Main::_unpause() {
    engine::Time::timeScale(1);
    _paused = false;
    if (_world) _world->onGameUnpaused();
}

void Main::_buildWorld() {
    _destroyWorld();
    _world = _newWorld();
}

void Main::_destroyWorld() {
    // Held for the call: the world may be the one whose update raised the flow event.
    if (std::shared_ptr<World> world = std::exchange(_world, nullptr)) world->dispose();
}

std::shared_ptr<World> Main::_newWorld() { return std::make_shared<World>(); }

void Main::update() {
    const float unscaled = engine::Time::unscaledDeltaTime();
    ScreenManager::update(unscaled);
    eventUpdateUnscaledTime.raise(unscaled);
    eventUpdate.raise(engine::Time::deltaTime());
    eventUpdateDebug.raise();
    // A world that a flow event drops during its own update stays alive until the update returns.
    if (std::shared_ptr<World> world = _world; world && !_paused) world->update(std::min(unscaled, MAX_WORLD_STEP));
}

void Main::fixedUpdate() {
    if (std::shared_ptr<World> world = _world) world->fixedUpdate();
}

void Main::lateUpdate() {
    if (std::shared_ptr<World> world = _world) world->lateUpdate();
}

engine::FrameRoutine Main::CheckForChange() {
    resolution = {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
    orientation = engine::Input::deviceOrientation();
    for (;;) {
        const glm::vec2 size(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
        if (size != resolution) {
            resolution = size;
            ConstantsEvent::dispatchResolutionChange(resolution);
        }
        // Lying flat, or not knowing, is no orientation: turning back upright is no change.
        const engine::DeviceOrientation now = engine::Input::deviceOrientation();
        const bool upright = now != engine::DeviceOrientation::Unknown && now != engine::DeviceOrientation::FaceUp &&
                             now != engine::DeviceOrientation::FaceDown;
        if (upright && now != orientation) {
            orientation = now;
            ConstantsEvent::dispatchOrientationChange(orientation);
        }
        co_await engine::endOfFrame();
    }
}
