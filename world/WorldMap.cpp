// Map mode: entering it, the glide of its centre, and the pins and user marker kept in step
// with the map every frame.
#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "app/ConstantsApp.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "photos/PhotoManager.h"
#include "photos/PlayerData.h"
#include "qz/assets/AssetManager.h"
#include "qz/assets/Manifest.h"
#include "qz/random/Random.h"
#include "qz/tween/Ease.h"
#include "services/map/StreetMap.h"
#include "world/MapElement.h"
#include "world/PhotoElement.h"
#include "world/UserPosition.h"
#include "world/World.h"

using QZ::Tween::Ease;
using QZ::Tween::Info;
using QZ::Tween::Prop;

namespace {

constexpr float MAP_ZOOM = 15.0f;
constexpr float MAP_GLIDE_SECONDS = 0.5f;
// About one metre of latitude; pins of photos taken at one spot are shifted 5 to 10 of them.
constexpr float PIN_OFFSET_DEGREES = 0.0000089f;
constexpr float PIN_STEP_HEIGHT = 2.0f;

// The map position of a latitude and longitude, raised along the object's own up axis.
glm::vec3 mapPosition(const services::StreetMap& map, const engine::Transform& transform, float latitude,
                      float longitude, float height) {
    return map.geoToWorldPosition(latitude, longitude) + transform.localRotation() * glm::vec3(0, height, 0);
}

}  // namespace

void World::_enterMapMode(HUD_STATE previous) {
    _resetAllHighlighting();
    if (_capturePreviewElement) _capturePreviewElement->sceneObject().setActive(false);
    for (auto& [uid, element] : _photoList) element->sceneObject().setActive(false);
    if (_mapParent) _mapParent->setActive(true);

    float targetLatitude = ConstantsApp::CURRENT_LATITUDE;
    float targetLongitude = ConstantsApp::CURRENT_LONGITUDE;
    const std::string chosen = QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE);
    if (!chosen.empty()) {
        if (auto record = PlayerData::GetPhotoData(chosen); record && record->hasPosition()) {
            targetLatitude = record->latitude;
            targetLongitude = record->longitude;
        }
    }
    if (previous == HUD_STATE::MAP && _mapObject) {
        const glm::dvec2 centre = _mapObject->centerLatitudeLongitude();
        _coordX = static_cast<float>(centre.x);
        _coordY = static_cast<float>(centre.y);
        _mapZoom = _mapObject->zoom();
        _flagTweeningMap = true;
    } else {
        _coordX = targetLatitude;
        _coordY = targetLongitude;
        _mapZoom = MAP_ZOOM;
        if (_mapObject) _mapObject->updateMap(_coordX, _coordY, _mapZoom);
    }
    Info glide(this, MAP_GLIDE_SECONDS, Ease::Out);
    // The runner finishes the glide before the frame's map step, which then no longer follows:
    // the last value is put on the map here, or the glide would stop one frame short.
    glide.complete = [this] {
        if (_flagTweeningMap && _mapObject) _mapObject->updateMap(_coordX, _coordY, _mapZoom);
        _flagTweeningMap = false;
    };
    _tween->tween(glide, {Prop("coordX", targetLatitude), Prop("coordY", targetLongitude), Prop("mapZoom", MAP_ZOOM)});
    _showAllMapMarkers();
}

void World::_showAllMapMarkers() {
    if (!_mapObject || !_mapParent) return;
    for (size_t index = 0; index < PlayerData::photos.size(); ++index) {
        const auto& record = PlayerData::photos[index];
        const std::string uid = record->uid;
        // A photo whose place nobody knows has no spot on the map.
        if (!record->hasPosition() || mapElement(uid)) continue;
        // A pin shows a small square of the photo: a thumbnail, so map mode with every photo on
        // it never holds every photo at full size.
        auto image = PhotoManager::LoadThumbnail(uid);
        auto* object = QZ::AssetManager::getAsset(Manifest::Asset::MapElement);
        auto* pin = object ? object->getComponent<MapElement>() : nullptr;
        if (!pin) continue;
        object->transform().setParent(&_mapParent->transform(), false);
        const float a = QZ::Random::randomFloat(5, 10, "def");
        const float b = QZ::Random::randomFloat(5, 10, "def");
        pin->setPhoto(image, record->latitude + a * PIN_OFFSET_DEGREES, record->longitude + b * PIN_OFFSET_DEGREES,
                      uid);
        object->transform().localPosition(mapPosition(*_mapObject, object->transform(), pin->latitude, pin->longitude,
                                                      PIN_STEP_HEIGHT * static_cast<float>(index)));
        _mapList.emplace_back(uid, pin);
    }
    if (_mapPosition) {
        auto& marker = _mapPosition->transform();
        glm::vec3 p = marker.localPosition();
        p.y = PIN_STEP_HEIGHT * static_cast<float>(PlayerData::photos.size());
        marker.localPosition(p);
    }
}

void World::_updateMap() {
    if (!_mapObject) return;
    if (_flagTweeningMap) _mapObject->updateMap(_coordX, _coordY, _mapZoom);
    float i = 0;
    for (auto& [uid, pin] : _mapList) {
        auto& t = pin->transform();
        t.localPosition(mapPosition(*_mapObject, t, pin->latitude, pin->longitude, PIN_STEP_HEIGHT * i));
        i += 1;
    }
    if (_mapPosition) {
        auto& t = _mapPosition->transform();
        t.localPosition(mapPosition(*_mapObject, t, _mapPosition->latitude(), _mapPosition->longitude(),
                                    PIN_STEP_HEIGHT * static_cast<float>(_mapList.size())));
    }
}
