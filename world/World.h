#pragma once
// The AR world: everything that lives in the AR scene. It loads the scene, waits until the AR
// session tracks, restores the photos left near the user, shows the captured photo in front of
// the camera, hangs new photos where they were placed, re-orients one photo or moves all of them,
// places pictures imported from the gallery, and keeps the street map with a pin per photo and
// the user's marker. It is a plain object owned by the controller (Main), which calls update()
// with the unscaled frame time clamped to 0.1 s while the app is not paused.
//
// The world hears the HUD and the photo library on the event bus and answers there; it opens
// screens only by raising flow events.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/Enumerations.h"
#include "engine/core/Subscriptions.h"
#include "qz/tween/TweenTarget.h"
#include "qz/tween/Tweener.h"
#include "qz/utils/SpriteIndex.h"

namespace engine {
class Camera;
class Image;
class SceneLoad;
class SceneObject;
class Texture;
}  // namespace engine
namespace services {
class StreetMap;
}
class PhotoElement;
class MapElement;
class MapGestures;
class MapOverlay;
class UserPosition;

class World : public QZ::Tween::TweenTarget {
public:
    World();
    virtual ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The controller's calls.
    virtual void update(float dt);
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void startGame();
    virtual void onGamePaused() {}
    virtual void onGameUnpaused() {}
    virtual void dispose();
    virtual void onTutoralClose();

    // The map centre and zoom a map glide animates (tweened by these names).
    float coordX() const { return _coordX; }
    void coordX(float pValue) { _coordX = pValue; }
    float coordY() const { return _coordY; }
    void coordY(float pValue) { _coordY = pValue; }
    float mapZoom() const { return _mapZoom; }
    void mapZoom(float pValue) { _mapZoom = pValue; }
    const QZ::Tween::PropertyTable& tweenProperties() const override;

    // Read-outs for the HUD, the tests and the scripted sessions.
    WORLD_STATE state() const { return _state; }
    HUD_STATE gameState() const { return _gameState; }
    PhotoElement* capturePreviewElement() const { return _capturePreviewElement; }
    PhotoElement* selectedPhotoElement() const { return _selectedPhotoElement; }
    PhotoElement* photoElement(const std::string& uid) const;
    MapElement* mapElement(const std::string& uid) const;
    size_t photoElementCount() const { return _photoList.size(); }
    size_t mapElementCount() const { return _mapList.size(); }
    engine::SceneObject* elementManager() const { return _elementManager; }
    UserPosition* userPosition() const { return _mapPosition; }
    services::StreetMap* mapObject() const { return _mapObject; }
    bool flagPreviewingPhoto() const { return _flagPreviewingPhoto; }
    bool flagReorientActive() const { return _flagReorientActive; }
    bool flagReorientPositionActive() const { return _flagReorientPositionActive; }
    bool flagFirstPlaceExternalPhoto() const { return _flagFirstPlaceExternalPhoto; }
    bool flagTweeningMap() const { return _flagTweeningMap; }
    // Map pins drawn as one: how many shapes the map shows, and the pin a photo's pin is drawn
    // as (itself when it leads its group or stands alone; nullptr for a photo with no pin).
    size_t mapGroupCount() const;
    MapElement* mapGroupLeader(const std::string& uid) const;
    MapOverlay* mapOverlay() const { return _mapOverlay.get(); }

    // Bus handlers.
    void _onCapturePreview(const std::shared_ptr<engine::Texture>& tex, bool pFrontFacing);
    void _onChangeMode(HUD_STATE state);
    void _onHidePreview(bool pAnimate);
    void _onDeletePhoto(const std::string& uid);
    void _showHideAR(bool active);
    void _onCaptureSaved();
    void _onReorient();
    void _onReorientPosition();
    void _onOpenExternal();
    void _onSaveExternal();
    // The gallery's answer to the pick; "" when cancelled. The picture is read off the main
    // thread and placed when it arrives, unless a newer pick or another mode came first.
    void _onExternalImageSelected(const std::string& path);

protected:
    virtual void _setState(WORLD_STATE s);
    virtual void _onGameOver(bool pWin);
    virtual void _loadScene();
    virtual void _initWorld();
    virtual void _updateCamera(float) {}

    void _unsubscribe();
    void _updateTouch();
    void _checkHit(glm::vec2 position);
    void _showAllPhotos();
    void _enterMapMode(HUD_STATE previous);
    void _showAllMapMarkers();
    // Asks for the thumbnail of the photo's pin, for the pin or, before it is made, for it.
    void _askForPinPicture(const std::string& uid);
    void _updateMap();
    // The map's own touches (map mode only): drags, pinches, flings, taps on pins and groups.
    void _updateMapGestures();
    void _tapMap(glm::vec2 position);
    void _groupMapPins();
    void _glideMapTo(float latitude, float longitude, float zoom);
    void _resetOrientation();
    void _resetAllHighlighting();
    void _resetButtons();
    void _commitReorientation();
    void _cancelReorientation(bool pStoredAsWorld);
    void _endRepositionKeepingPlacement();
    void _selectPhoto(PhotoElement* element);
    void _deselect();
    void _showEveryPhoto();
    void _placeInFrontOfCamera(PhotoElement* element, float distance);
    void _placeExternalImage(const std::string& path, std::shared_ptr<engine::Texture> picture);
    // Says on screen that a picked picture is still being read, once it has kept the user waiting.
    void _updateImportNotice(float dt);
    PhotoElement* _makePhotoElement(const std::string& uid, float scale);
    void _setButton(engine::Image* button, bool visible, const Manifest::Data::SpriteIndex& sprite);
    void _skinButton(engine::Image* button, const Manifest::Data::SpriteIndex& sprite);

    WORLD_STATE _state = WORLD_STATE::INIT;
    bool _sceneLoaded = false;
    bool _initComplete = false;
    std::shared_ptr<engine::SceneLoad> _sceneLoadOperation;
    int _currentScene = 1;
    engine::Camera* _arCamera = nullptr;
    engine::Camera* _mapCamera = nullptr;
    engine::SceneObject* _elementManager = nullptr;
    HUD_STATE _gameState = HUD_STATE::CAPTURE;
    PhotoElement* _capturePreviewElement = nullptr;
    PhotoElement* _selectedPhotoElement = nullptr;
    bool _flagPreviewingPhoto = false;
    // Insertion order is kept: pin heights follow it.
    std::vector<std::pair<std::string, PhotoElement*>> _photoList;
    std::vector<std::pair<std::string, MapElement*>> _mapList;
    // The same pins by uid, so that finding one never walks the list.
    std::unordered_map<std::string, MapElement*> _mapIndex;
    // Records still waiting for their pins: a large library gets them over a few frames.
    bool _mapMarkersPending = false;
    // The photos whose thumbnails were asked for before their pins were made (all of them are
    // asked for on entering, so the reads start at once), and those already in, waiting for it.
    std::unordered_set<std::string> _mapPicturesAsked;
    std::unordered_map<std::string, std::shared_ptr<engine::Texture>> _mapEarlyPictures;
    std::shared_ptr<MapGestures> _mapGestures;
    std::shared_ptr<MapOverlay> _mapOverlay;
    // For each pin of _mapList, the index of the pin it is drawn as; and the zoom and the pin
    // count they were grouped at.
    std::vector<size_t> _mapLeaders;
    bool _mapUserMoving = false;  // a drag, pinch or fling under way
    float _mapGroupedZoom = -1;
    size_t _mapGroupedPins = 0;
    engine::SceneObject* _mapParent = nullptr;
    services::StreetMap* _mapObject = nullptr;
    UserPosition* _mapPosition = nullptr;
    float _coordX = 0, _coordY = 0, _mapZoom = 15;
    bool _flagTweeningMap = false;
    float _introTimer = 0, _endTimer = 0;
    bool _flagReorientActive = false;
    bool _flagReorientPositionActive = false;
    bool _flagFirstPlaceExternalPhoto = false;
    engine::Image* _reorientButton = nullptr;
    engine::Image* _reorientWorldButton = nullptr;
    std::shared_ptr<engine::Texture> _externalTex;
    float _pinchDist = 0;
    bool _isPinching = false;
    glm::vec3 _oldElementManagerPosition{0};
    glm::quat _oldElementManagerRotation{1, 0, 0, 0};
    std::unique_ptr<QZ::Tween::Tweener> _tween;
    // Answers that may come after the world is gone (a gallery pick) check this first.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    int _importGeneration = 0;    // the newest gallery pick still being read
    bool _importReading = false;  // that pick has not arrived yet, and would still be placed
    HUD_STATE _importPickedIn = HUD_STATE::CAPTURE;
    float _importWaited = 0;      // seconds since the pick
    float _importNextNotice = 0;  // when the reading notice is given (again)
    engine::Subscriptions _subscriptions;
};
