// The world's life: construction, states, scene loading and set-up, the per-frame update and the
// touches that select and open photos. The modes, placing, restoring and deleting are in
// WorldModes.cpp; the map in WorldMap.cpp.
#include "world/World.h"

#include <glm/gtx/norm.hpp>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "app/ConstantsEvent.h"
#include "app/TemplateWidgets.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "photos/PlayerData.h"
#include "qz/assets/AssetManager.h"
#include "qz/assets/Manifest.h"
#include "qz/sound/SoundManager.h"
#include "services/Services.h"
#include "services/camera/ArSession.h"
#include "services/map/StreetMap.h"
#include "world/MapElement.h"
#include "world/PhotoElement.h"
#include "world/UserPosition.h"

namespace {

constexpr float INTRO_SECONDS = 1.0f;
constexpr float END_SECONDS = 1.0f;

// Null both when the object is not found and when it lacks the component, so callers need a single
// check.
template <class T> T* componentOn(const char* objectName) {
    auto* object = engine::SceneObject::find(objectName);
    return object ? object->getComponent<T>() : nullptr;
}

}  // namespace

World::World() {
    _currentScene = 1;
    QZ::SoundManager::buildSceneObject();
    _tween = std::make_unique<QZ::Tween::Tweener>();
    // During construction virtual calls resolve to World's own versions, so a subclass's _setState
    // or _loadScene is not reached from here. This call already starts loading the scene.
    _setState(WORLD_STATE::INIT);
    // What the HUD's tabs and buttons ask of the world.
    _subscriptions.add(ConstantsEvent::eventChangeMode, this, &World::_onChangeMode);
    _subscriptions.add(ConstantsEvent::eventARVisible, this, &World::_showHideAR);
    _subscriptions.add(ConstantsEvent::eventReorient, this, &World::_onReorient);
    _subscriptions.add(ConstantsEvent::eventReorientPosition, this, &World::_onReorientPosition);
    // The capture preview, from the shot to the saved or deleted photo.
    _subscriptions.add(ConstantsEvent::eventCapturePreview, this, &World::_onCapturePreview);
    _subscriptions.add(ConstantsEvent::eventHideCapture, this, &World::_onHidePreview);
    _subscriptions.add(ConstantsEvent::eventCaptureSaved, this, &World::_onCaptureSaved);
    _subscriptions.add(ConstantsEvent::eventDeletePhoto, this, &World::_onDeletePhoto);
    // Pictures from the gallery, placed in the world.
    _subscriptions.add(ConstantsEvent::eventOpenExternal, this, &World::_onOpenExternal);
    _subscriptions.add(ConstantsEvent::eventSaveExternal, this, &World::_onSaveExternal);
}

World::~World() {
    // A world dropped without dispose() (its controller going at exit) must not leave handlers on
    // the bus; it changes no scene, since it may go while the engine is destroying objects.
    _unsubscribe();
    *_alive = false;
}

void World::_unsubscribe() { _subscriptions.clear(); }

const QZ::Tween::PropertyTable& World::tweenProperties() const {
    static const QZ::Tween::PropertyTable table = QZ::Tween::PropertyTableBuilder<World>()
                                                      .add<&World::coordX, &World::coordX>("coordX")
                                                      .add<&World::coordY, &World::coordY>("coordY")
                                                      .add<&World::mapZoom, &World::mapZoom>("mapZoom")
                                                      .build();
    return table;
}

// Enters a state and does its entry work once. INTRO and ENDGAME only arm a timer that update()
// counts down, and EXIT raises its flow event here because update() does nothing in that state.
void World::_setState(WORLD_STATE s) {
    _state = s;
    switch (s) {
        case WORLD_STATE::INIT:
            _initComplete = false;
            _sceneLoaded = false;
            _sceneLoadOperation.reset();
            _loadScene();
            break;
        case WORLD_STATE::INTRO: _introTimer = INTRO_SECONDS; break;
        case WORLD_STATE::ENDGAME: _endTimer = END_SECONDS; break;
        case WORLD_STATE::EXIT: ConstantsEvent::dispatchFlow(FLOW_EVENT::GAMEPLAY_WIN); break;
        case WORLD_STATE::GAMEPLAY: break;
    }
}

void World::_loadScene() {
    _currentScene = Manifest::Scene::PhotoScene;
    _sceneLoadOperation = engine::SceneManager::loadSceneAsync(Manifest::Scene::PhotoScene, engine::LoadMode::Single);
}

void World::onTutoralClose() { _setState(WORLD_STATE::INTRO); }

void World::_onGameOver(bool) {
    // Only a running, unpaused game can end. A second call during ENDGAME is ignored, so it cannot
    // restart the end timer.
    if (_state == WORLD_STATE::GAMEPLAY && engine::Time::timeScale() != 0.0f) _setState(WORLD_STATE::ENDGAME);
}

void World::update(float dt) {
    // Tweens advance before the state's own work and in every state, so the code below sees values
    // already moved for this frame.
    _tween->update(dt);
    _updateImportNotice(dt);
    switch (_state) {
        case WORLD_STATE::INIT: {
            // Set-up waits for three things, polled each frame: the loaded scene, a settled AR
            // session and the remote settings. The state stays INIT afterwards until startGame or
            // onTutoralClose moves it on, so _sceneLoaded is what stops the set-up from running
            // again.
            if (!_sceneLoadOperation || !_sceneLoadOperation->isDone() || _sceneLoaded) return;
            // A session that can never track (no camera, or one the user refused) opens the app
            // without AR rather than hold the loading screen up for good.
            const services::ArSessionState ar = services::Services::arSession().state();
            if (ar != services::ArSessionState::Tracking && ar != services::ArSessionState::NotSupported) return;
            if (!QZ::Cloud::getBool(CLOUD::BOOL_REMOTE_SETTINGS_LOADED)) return;
            _sceneLoadOperation.reset();
            _initComplete = true;
            _sceneLoaded = true;
            // Set up before the event is raised, so whoever answers it finds the cameras, the map
            // and the element manager already looked up.
            _initWorld();
            ConstantsEvent::dispatchFlow(FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE);
            return;
        }
        case WORLD_STATE::INTRO:
            _updateCamera(dt);
            // With dt clamped to 0.1 s, the one-second intro takes at least ten updates, however
            // slow the frames are.
            _introTimer -= dt;
            if (_introTimer <= 0) _setState(WORLD_STATE::GAMEPLAY);
            return;
        case WORLD_STATE::GAMEPLAY:
            _updateCamera(dt);
            _updateTouch();
            _updateMap();
            return;
        case WORLD_STATE::ENDGAME:
            _updateCamera(dt);
            _endTimer -= dt;
            if (_endTimer <= 0) _setState(WORLD_STATE::EXIT);
            return;
        case WORLD_STATE::EXIT: return;
    }
}

// Binds the world to the freshly loaded scene: looks up cameras and map, creates the parent object
// for photos, then makes the preview and the user's marker. A missing part is logged and left null
// rather than stopping the set-up, so later users of these pointers have to test them.
void World::_initWorld() {
    _arCamera = componentOn<engine::Camera>("Main Camera");
    _mapCamera = nullptr;
    _mapParent = nullptr;
    // "MapScene" starts hidden, so it is found by its path from the scene's roots.
    if (auto* scene = engine::SceneManager::activeScene()) {
        for (auto* root : scene->roots()) {
            if (root->sceneObject().name() == "MapScene") _mapParent = &root->sceneObject();
        }
    }
    if (_mapParent) {
        if (auto* camera = _mapParent->findPath("Map Camera")) _mapCamera = camera->getComponent<engine::Camera>();
        if (auto* map = _mapParent->findPath("Map")) _mapObject = map->getComponent<services::StreetMap>();
    }
    if (!_arCamera || !_mapCamera || !_mapParent || !_mapObject)
        engine::Log::info("World: the AR scene lacks \"Main Camera\", \"MapScene\", its \"Map\" or \"Map Camera\"");

    _elementManager = engine::SceneObject::create("ElementManager");
    _gameState = HUD_STATE::CAPTURE;
    // The photo and pin lists hold plain pointers to components in the scene, so they start empty
    // for each newly loaded one.
    _photoList.clear();
    _mapList.clear();
    _mapIndex.clear();
    _mapMarkersPending = false;
    _mapPicturesAsked.clear();
    _mapEarlyPictures.clear();
    PlayerData::GetNearbyPhotos();

    if (auto* preview = QZ::AssetManager::getAsset(Manifest::Asset::PhotoObject)) {
        preview->name("CapturePreview");
        preview->transform().setParent(nullptr, true);
        preview->transform().position(glm::vec3(0, 0, 1));
        // This element's uid is not set here. An empty uid is how _checkHit tells the preview from
        // a saved photo.
        _capturePreviewElement = preview->getComponent<PhotoElement>();
        preview->setActive(false);
    }
    if (_mapParent) _mapParent->setActive(false);
    if (auto* marker = QZ::AssetManager::getAsset(Manifest::Asset::UserPosition)) {
        _mapPosition = marker->getComponent<UserPosition>();
        // As a child of the map's parent the marker is hidden and shown together with the map.
        marker->transform().setParent(_mapParent ? &_mapParent->transform() : nullptr, false);
    }
}

void World::startGame() {
    if (QZ::Cloud::getBool(CLOUD::BOOL_FIRST_PLAY)) QZ::Cloud::set(CLOUD::BOOL_FIRST_PLAY, false);
    // The HUD's widgets: its template declares them (HudWidgets) and says when one is missing.
    auto imageOn = [](const TemplateWidget& widget) -> engine::Image* {
        auto* object = engine::SceneObject::find(widget.name);
        return object ? object->getComponent<engine::Image>() : nullptr;
    };
    _reorientButton = imageOn(HudWidgets::REORIENT);
    _reorientWorldButton = imageOn(HudWidgets::REORIENT_POSITION);
    // Nothing is selected at the start, so the button for one photo is hidden and the one for the
    // whole world shows, the same pair that _resetButtons restores.
    if (_reorientButton) _reorientButton->sceneObject().setActive(false);
    if (_reorientWorldButton) _reorientWorldButton->sceneObject().setActive(true);
    _showAllPhotos();
    _setState(WORLD_STATE::INTRO);
}

void World::dispose() {
    _initComplete = false;
    // Assigned directly instead of through _setState, which would raise the GAMEPLAY_WIN flow
    // event.
    _state = WORLD_STATE::EXIT;
    // Must be read before the handle is released on the next line; it decides whether a second
    // scene load is queued at the end.
    const bool arSceneStillLoading = _sceneLoadOperation && !_sceneLoadOperation->isDone();
    _sceneLoadOperation.reset();
    _unsubscribe();
    *_alive = false;
    // The elements are disposed while the scene and the asset cache still exist. After that the
    // lists and pointers are emptied, so nothing here refers to objects of the scene being
    // replaced.
    for (auto& [uid, element] : _photoList) element->dispose();
    if (_capturePreviewElement) _capturePreviewElement->dispose();
    QZ::AssetManager::destroyAssetCache();
    _photoList.clear();
    _mapList.clear();
    _mapIndex.clear();
    _mapMarkersPending = false;
    _mapPicturesAsked.clear();
    _mapEarlyPictures.clear();
    _capturePreviewElement = nullptr;
    _selectedPhotoElement = nullptr;
    _mapPosition = nullptr;
    _reorientButton = _reorientWorldButton = nullptr;
    engine::SceneManager::loadScene(Manifest::Scene::EmptyScene, engine::LoadMode::Single);
    // A scene load cannot be called off: one queued behind it lands last, so leaving while the
    // AR scene is still loading never ends in the AR scene with no world to run it.
    if (arSceneStillLoading) engine::SceneManager::loadSceneAsync(Manifest::Scene::EmptyScene);
}

// Turns touches into taps for _checkHit. Normally a tap counts when the finger lands; while an
// imported picture is being placed it counts when the finger lifts, because only then is it known
// not to be part of a pinch.
void World::_updateTouch() {
    // The map takes its own touches: a drag that starts on a pin pans, a tap opens it.
    if (_gameState == HUD_STATE::MAP) return;
    const auto& touches = engine::Input::touches();
    if (_flagFirstPlaceExternalPhoto && _capturePreviewElement) {
        if (touches.size() >= 2) {
            _isPinching = true;
            const auto& a = touches[0];
            const auto& b = touches[1];
            // The second finger landing sets the distance that growth is measured from. The test
            // for a positive distance below keeps the division from running on zero.
            if (b.phase == engine::TouchPhase::Began) {
                _pinchDist = glm::distance(a.position, b.position);
            } else if (a.phase == engine::TouchPhase::Moved && b.phase == engine::TouchPhase::Moved && _pinchDist > 0) {
                const float d = glm::distance(a.position, b.position);
                // Growth is added, not multiplied: fingers going from 200 to 220 pixels apart give
                // 220 / 200 - 1 = 0.1, so a factor of 1.0 becomes 1.1. The distance is then
                // renewed, so the next step counts only new movement. A frame in which just one
                // finger moved leaves the old distance, and its change is included later.
                const float grown = _capturePreviewElement->scaleFactor() + (d / _pinchDist - 1.0f);
                _capturePreviewElement->scaleFactor(std::clamp(grown, 0.1f, 1.5f));
                _pinchDist = d;
            }
        } else if (touches.empty()) {
            // Cleared only once no finger is left. When the fingers of a pinch lift one after the
            // other, the last one still finds the flag set and is not taken for a tap.
            _isPinching = false;
        }
    }
    for (const auto& touch : touches) {
        bool counts;
        if (_flagFirstPlaceExternalPhoto) counts = !_isPinching && touch.phase == engine::TouchPhase::Ended;
        else counts = touch.phase == engine::TouchPhase::Began;
        if (!counts || engine::EventSystem::isPointerOverUi(touch.fingerId)) continue;
        _checkHit(touch.position);
    }
}

// Decides what a tap means, the most pressing mode first. While all photos are being moved, a tap
// anywhere ends the move and does nothing else, so it cannot also select a photo.
void World::_checkHit(glm::vec2 position) {
    if (_gameState == HUD_STATE::VIEW || engine::EventSystem::isPointerOverUi()) return;
    if (_flagReorientPositionActive) {
        _endRepositionKeepingPlacement();
        return;
    }
    if (_gameState == HUD_STATE::MAP) {
        _tapMap(position);
        return;
    }
    // A shot on preview or an imported picture being placed blocks selection, as does a missing
    // camera, which the ray needs.
    if (_flagPreviewingPhoto || _flagFirstPlaceExternalPhoto || !_arCamera) return;

    engine::RaycastHit hit;
    const bool hitSomething =
        engine::Physics::raycast(_arCamera->screenPointToRay(engine::Input::pointerPosition()), hit);
    // The collider may sit on a child of the photo, such as one of its faces, so the element is
    // searched for upwards from the object hit.
    auto* element = hitSomething && hit.object ? hit.object->getComponentInParent<PhotoElement>() : nullptr;
    if (element && !element->uid.empty()) {
        // A tap on a photo has three outcomes: the selected one opens in the preview screen, the
        // selected one being re-oriented is committed and released, and another one becomes the
        // selection.
        if (element == _selectedPhotoElement && !_flagReorientActive) {
            // Stored before the flow event, so the screen it opens can read which photo to show.
            QZ::Cloud::set(CLOUD::STRING_PREVIEW_IMAGE, element->uid);
            ConstantsEvent::dispatchFlow(FLOW_EVENT::IMAGE_PREVIEW_OPEN);
        } else if (element == _selectedPhotoElement) {
            _commitReorientation();
            _selectedPhotoElement = nullptr;
            _showEveryPhoto();
            _resetButtons();
        } else {
            if (PlayerData::flagSelectTutorial) ConstantsEvent::dispatchARTutorial();
            _setButton(_reorientButton, true, Manifest::Sprite::compass());
            _setButton(_reorientWorldButton, false, Manifest::Sprite::world_button());
            _selectPhoto(element);
        }
        return;
    }
    if (hitSomething) return;  // a collider that is no photo: nothing
    // A tap into empty space ends whatever was going on: a re-orientation is kept, not cancelled,
    // and it is committed before the selection is cleared.
    if (_flagReorientActive) _commitReorientation();
    _deselect();
    _showEveryPhoto();
    _resetButtons();
}

// Makes this the only visible photo of the list, with its frame on. The element must not be null,
// and it is not switched on here, so it should be showing already. _showEveryPhoto brings the
// others back.
void World::_selectPhoto(PhotoElement* element) {
    if (_selectedPhotoElement && _selectedPhotoElement != element) _selectedPhotoElement->setStandardOutline(false);
    _selectedPhotoElement = element;
    element->setStandardOutline(true);
    for (auto& [uid, other] : _photoList)
        if (other != element) other->hide();
}

void World::_deselect() {
    if (_selectedPhotoElement) _selectedPhotoElement->setStandardOutline(false);
    _selectedPhotoElement = nullptr;
}

void World::_showEveryPhoto() {
    // Safe straight after a selection: show() replaces a shrink still running, so photos hidden a
    // moment ago do not vanish again.
    for (auto& [uid, element] : _photoList) element->show();
}

void World::_resetButtons() {
    _setButton(_reorientButton, false, Manifest::Sprite::compass());
    _setButton(_reorientWorldButton, true, Manifest::Sprite::world_button());
}

void World::_skinButton(engine::Image* button, const Manifest::Data::SpriteIndex& sprite) {
    if (!button) return;
    // When the sprite cannot be had, the button keeps the picture it has.
    if (auto loaded = QZ::AssetManager::getSprite(sprite)) button->sprite(loaded);
}

void World::_setButton(engine::Image* button, bool visible, const Manifest::Data::SpriteIndex& sprite) {
    if (!button) return;
    // The sprite is changed before the button is switched on, so it does not appear with its
    // former picture.
    _skinButton(button, sprite);
    button->sceneObject().setActive(visible);
}

PhotoElement* World::photoElement(const std::string& uid) const {
    // Walks the list in insertion order, so the cost grows with the number of photos; an unknown
    // uid gives null.
    for (const auto& [key, element] : _photoList)
        if (key == uid) return element;
    return nullptr;
}

MapElement* World::mapElement(const std::string& uid) const {
    // Looked up in the index instead of _mapList. The two describe the same pins, so a change to
    // one must be made to the other, as where both are cleared together.
    const auto found = _mapIndex.find(uid);
    return found == _mapIndex.end() ? nullptr : found->second;
}
