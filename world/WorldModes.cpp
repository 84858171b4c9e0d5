// What the world does when the HUD or the photo library speaks: modes, the capture preview,
// photos saved, restored and deleted, show/hide all, gallery imports, re-orienting one photo and
// repositioning all of them.
//
// Placement: every placed photo is a child of the element manager, which starts at the origin
// unrotated, so world and element-manager coordinates agree until the user moves all photos.
// Records are restored with their stored values as world coordinates; a finished single-photo
// re-orientation stores them relative to the element manager.
#include "app/ConstantsEvent.h"
#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "photos/PlayerData.h"
#include "qz/assets/AssetManager.h"
#include "qz/assets/Manifest.h"
#include "qz/tween/Ease.h"
#include "services/Services.h"
#include "services/gallery/Gallery.h"
#include "world/MapElement.h"
#include "world/PhotoElement.h"
#include "world/World.h"

using QZ::Tween::Ease;
using QZ::Tween::Info;

namespace {

constexpr float PREVIEW_DISTANCE = 0.75f;
constexpr float IMPORT_DISTANCE = 1.5f;
// A picture of ordinary size is read within a few frames and shows no notice; one still being
// read after this long says so.
constexpr float IMPORT_NOTICE_DELAY = 0.5f;
// The notice box lets a notice fade a second after it was given: given again this often, the
// reading notice stays while the picture is read.
constexpr float IMPORT_NOTICE_REPEAT = 1.0f;
constexpr float PREVIEW_PUT_AWAY_SECONDS = 0.3f;
constexpr float HIDDEN_PIN_DELAY_SECONDS = 0.75f;

void placeFromRecord(PhotoElement& element, const PhotoData& record) {
    element.transform().position(static_cast<glm::vec3>(record.position));
    element.transform().rotation(static_cast<glm::quat>(record.rotation));
}

}  // namespace

PhotoElement* World::_makePhotoElement(const std::string& uid, float scale) {
    auto* object = QZ::AssetManager::getAsset(Manifest::Asset::PhotoObject);
    auto* element = object ? object->getComponent<PhotoElement>() : nullptr;
    if (!element) {
        engine::Log::info("World: no photo element for " + engine::quoteForLog(uid));
        if (object) engine::SceneObject::destroy(object);
        return nullptr;
    }
    element->setPhotoWhenLoaded(uid, scale);
    return element;
}

void World::_placeInFrontOfCamera(PhotoElement* element, float distance) {
    if (!element || !_arCamera) return;
    auto& camera = _arCamera->transform();
    element->sceneObject().setActive(true);
    element->transform().position(camera.position() + camera.forward() * distance);
    element->transform().lookAt(camera.position(), camera.up());
}

void World::_onChangeMode(HUD_STATE state) {
    const HUD_STATE previous = _gameState;
    _gameState = state;
    switch (state) {
        case HUD_STATE::MAP: _enterMapMode(previous); break;
        case HUD_STATE::VIEW:
            if (_capturePreviewElement) _capturePreviewElement->sceneObject().setActive(false);
            _showEveryPhoto();
            _resetOrientation();
            _deselect();
            if (_reorientButton) _reorientButton->sceneObject().setActive(false);
            if (_reorientWorldButton) _reorientWorldButton->sceneObject().setActive(false);
            if (_flagReorientPositionActive) _onReorientPosition();
            if (_mapParent) _mapParent->setActive(false);
            break;
        case HUD_STATE::CAPTURE:
            _showEveryPhoto();
            _resetOrientation();
            _deselect();
            if (_reorientButton) _reorientButton->sceneObject().setActive(false);
            if (_reorientWorldButton) _reorientWorldButton->sceneObject().setActive(true);
            if (_mapParent) _mapParent->setActive(false);
            break;
        case HUD_STATE::CAPTURE_PREVIEW: break;
    }
}

void World::_showAllPhotos() {
    _showEveryPhoto();
    // The frames hang at once; their pictures come in over the next frames as they are decoded.
    for (const auto& record : PlayerData::GetNearbyPhotos()) {
        const std::string uid = record->uid;
        if (photoElement(uid)) continue;
        auto* element = _makePhotoElement(uid, record->scale);
        if (!element) continue;
        element->transform().setParent(_elementManager ? &_elementManager->transform() : nullptr, true);
        placeFromRecord(*element, *record);
        _photoList.emplace_back(uid, element);
    }
}

void World::_onCaptureSaved() {
    for (const auto& record : PlayerData::GetNearbyPhotos()) {
        const std::string uid = record->uid;
        if (photoElement(uid)) continue;
        auto* element = _makePhotoElement(uid, record->scale);
        if (!element) continue;
        if (_elementManager && _elementManager->activeSelf()) {
            ConstantsEvent::dispatchHUDMessage(Manifest::Sprite::notification_ARpinned());
            element->transform().setParent(&_elementManager->transform(), true);
        } else {
            // Hidden with the others: it fades, then joins them where they are hidden.
            element->fadeOut();
            Info wait(element, HIDDEN_PIN_DELAY_SECONDS, Ease::Linear);
            wait.complete = [this, uid] {
                auto* late = photoElement(uid);
                if (!late || !_elementManager) return;
                late->transform().setParent(&_elementManager->transform(), true);
                late->show();
            };
            _tween->tween(wait, {});
            ConstantsEvent::dispatchHUDMessage(Manifest::Sprite::notification_AR_captured_but_hidden());
        }
        placeFromRecord(*element, *record);
        _photoList.emplace_back(uid, element);
    }
    _flagPreviewingPhoto = false;
}

void World::_onCapturePreview(const std::shared_ptr<engine::Texture>& tex, bool pFrontFacing) {
    _resetOrientation();
    _resetAllHighlighting();
    _tween->stopTimer();
    if (!_capturePreviewElement) return;
    // A selfie is shown behind the phone, on the side that camera faces.
    _placeInFrontOfCamera(_capturePreviewElement, pFrontFacing ? -PREVIEW_DISTANCE : PREVIEW_DISTANCE);
    _capturePreviewElement->setPhoto(tex, "", true, 1.0f);
    _flagPreviewingPhoto = true;
}

void World::_onHidePreview(bool pAnimate) {
    if (_capturePreviewElement) {
        auto* preview = &_capturePreviewElement->sceneObject();
        if (pAnimate) {
            _capturePreviewElement->flash();
            _tween->timer(PREVIEW_PUT_AWAY_SECONDS)->onComplete([this] {
                if (_capturePreviewElement) _capturePreviewElement->sceneObject().setActive(false);
            });
        } else {
            preview->setActive(false);
        }
        preview->transform().setParent(nullptr, true);
    }
    if (_flagFirstPlaceExternalPhoto) {
        _flagReorientActive = false;
        _flagFirstPlaceExternalPhoto = false;
        if (_selectedPhotoElement == _capturePreviewElement) _selectedPhotoElement = nullptr;
    } else {
        _resetOrientation();
    }
    _flagPreviewingPhoto = false;
}

void World::_onDeletePhoto(const std::string& uid) {
    for (auto it = _photoList.begin(); it != _photoList.end(); ++it) {
        if (it->first != uid) continue;
        if (_selectedPhotoElement == it->second) {
            // With the selection gone, so is the compass that re-aims it; the move button is back.
            _selectedPhotoElement = nullptr;
            _resetButtons();
        }
        it->second->dispose();
        engine::SceneObject::destroy(&it->second->sceneObject());
        _photoList.erase(it);
        break;
    }
    _mapPicturesAsked.erase(uid);
    _mapEarlyPictures.erase(uid);
    for (auto it = _mapList.begin(); it != _mapList.end(); ++it) {
        if (it->first != uid) continue;
        engine::SceneObject::destroy(&it->second->sceneObject());
        _mapIndex.erase(uid);
        _mapList.erase(it);
        break;
    }
    if (_gameState == HUD_STATE::CAPTURE || _gameState == HUD_STATE::VIEW) _showEveryPhoto();
    _flagPreviewingPhoto = false;
}

void World::_showHideAR(bool active) {
    if (_elementManager) _elementManager->setActive(active);
}

void World::_onOpenExternal() {
    std::weak_ptr<bool> alive = _alive;
    services::Services::gallery().pickImage("Select an image", "image/*", -1, [this, alive](const std::string& path) {
        if (auto still = alive.lock(); still && *still) _onExternalImageSelected(path);
    });
}

void World::_onExternalImageSelected(const std::string& path) {
    if (path.empty()) return;
    _resetOrientation();
    _resetAllHighlighting();
    _tween->stopTimer();
    if (!_capturePreviewElement) return;
    engine::Log::info("Path " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES));
    // A huge picture takes many seconds to read: the gallery decodes it off the main thread and
    // the frame loop goes on; it is placed when it arrives.
    engine::Log::info("Gallery: reading the picked picture");
    const int import = ++_importGeneration;
    const HUD_STATE pickedIn = _gameState;
    _importReading = true;
    _importPickedIn = pickedIn;
    _importWaited = 0;
    _importNextNotice = IMPORT_NOTICE_DELAY;
    std::weak_ptr<bool> alive = _alive;
    services::ImageLoadOptions options;
    options.maxSize = -1;
    options.mipmaps = false;
    options.linearColorSpace = false;
    services::Services::gallery().loadImageAtPathAsync(
        path, options, [this, alive, import, pickedIn, path](std::shared_ptr<engine::Texture> picture) {
            auto still = alive.lock();
            if (!still || !*still || import != _importGeneration) return;  // gone, or a newer pick wins
            _importReading = false;
            // Placed now, it would take the preview from a photo just taken, or show in another mode.
            if (_gameState != pickedIn || _flagPreviewingPhoto) {
                engine::Log::info("Gallery: the picked picture arrived after the user moved on; not placed");
                return;
            }
            _placeExternalImage(path, std::move(picture));
        });
}

void World::_updateImportNotice(float dt) {
    if (!_importReading) return;
    // Once the user has moved on, the picture will not be placed: nothing is left to wait for.
    if (_gameState != _importPickedIn || _flagPreviewingPhoto) {
        _importReading = false;
        return;
    }
    _importWaited += dt;
    if (_importWaited < _importNextNotice) return;
    _importNextNotice = _importWaited + IMPORT_NOTICE_REPEAT;
    ConstantsEvent::dispatchHUDMessage(Manifest::Sprite::notification_openingpicture());
}

void World::_placeExternalImage(const std::string& path, std::shared_ptr<engine::Texture> picture) {
    if (!_capturePreviewElement) return;
    if (!picture || picture->isPlaceholder()) {
        // Offering the grey stand-in for placing would pin it for good; the user picks again.
        engine::Log::info("Gallery: the picture cannot be opened, nothing to place");
        ConstantsEvent::dispatchHUDMessage(Manifest::Sprite::notification_pictureunreadable());
        return;
    }
    _placeInFrontOfCamera(_capturePreviewElement, IMPORT_DISTANCE);
    _externalTex = std::move(picture);
    _capturePreviewElement->setPhoto(_externalTex, "", true, 1.0f);
    ConstantsEvent::dispatchExternalFileLoaded(path);
    _selectedPhotoElement = _capturePreviewElement;
    ConstantsEvent::dispatchReorient();
    _flagFirstPlaceExternalPhoto = true;
}

void World::_onSaveExternal() {
    const float scale = _capturePreviewElement ? _capturePreviewElement->scaleFactor() : 1.0f;
    ConstantsEvent::dispatchExternalPictureLocked(_externalTex, scale);
    _flagFirstPlaceExternalPhoto = false;
    _flagReorientActive = false;
}

void World::_onReorient() {
    if (!_selectedPhotoElement) return;
    if (!_flagReorientActive) {
        _flagReorientActive = true;
        _skinButton(_reorientButton, Manifest::Sprite::reorientation());
        if (_arCamera) _selectedPhotoElement->transform().setParent(&_arCamera->transform(), true);
        _selectedPhotoElement->setOutline(true);
    } else {
        _cancelReorientation(false);
    }
}

void World::_cancelReorientation(bool pStoredAsWorld) {
    _flagReorientActive = false;
    _skinButton(_reorientButton, Manifest::Sprite::compass());
    auto* element = _selectedPhotoElement;
    if (!element) return;
    element->transform().setParent(_elementManager ? &_elementManager->transform() : nullptr, true);
    if (auto record = PlayerData::GetPhotoData(element->uid)) {
        if (pStoredAsWorld) {
            placeFromRecord(*element, *record);
        } else {
            element->transform().localPosition(static_cast<glm::vec3>(record->position));
            element->transform().localRotation(static_cast<glm::quat>(record->rotation));
        }
    }
    element->setOutline(false);
    element->setStandardOutline(true);
}

void World::_commitReorientation() {
    _flagReorientActive = false;
    auto* element = _selectedPhotoElement;
    if (!element) return;
    element->transform().setParent(_elementManager ? &_elementManager->transform() : nullptr, true);
    if (auto record = PlayerData::GetPhotoData(element->uid)) {
        record->position = element->transform().localPosition();
        record->rotation = element->transform().localRotation();
        PlayerData::Save();
    }
    element->setOutline(false);
    element->flash();
}

void World::_resetOrientation() {
    if (_flagReorientActive) _cancelReorientation(true);
    if (_flagReorientPositionActive) _onReorientPosition();
}

void World::_resetAllHighlighting() {
    if (_flagReorientActive) _commitReorientation();
    _deselect();
    _showEveryPhoto();
    _resetButtons();
}

void World::_onReorientPosition() {
    if (_flagReorientActive || !_elementManager) return;
    auto& manager = _elementManager->transform();
    if (!_flagReorientPositionActive) {
        _skinButton(_reorientWorldButton, Manifest::Sprite::world_button_active());
        _oldElementManagerPosition = manager.position();
        _oldElementManagerRotation = manager.rotation();
        if (_arCamera) manager.setParent(&_arCamera->transform(), true);
        for (auto& [uid, element] : _photoList) element->setOutline(true);
        _flagReorientPositionActive = true;
    } else {
        _skinButton(_reorientWorldButton, Manifest::Sprite::world_button());
        manager.setParent(nullptr, true);
        manager.position(_oldElementManagerPosition);
        manager.rotation(_oldElementManagerRotation);
        for (auto& [uid, element] : _photoList) element->setOutline(false);
        _flagReorientPositionActive = false;
    }
}

void World::_endRepositionKeepingPlacement() {
    if (_elementManager) _elementManager->transform().setParent(nullptr, true);
    _skinButton(_reorientWorldButton, Manifest::Sprite::world_button());
    for (auto& [uid, element] : _photoList) element->setOutline(false);
    _flagReorientPositionActive = false;
}
