// Map mode: entering it, the glide of its centre, the user's drags, pinches and taps, and the
// pins (grouped where they would cover each other) and user marker kept in step with the map
// every frame.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "app/ConstantsApp.h"
#include "app/ConstantsEvent.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "photos/PhotoManager.h"
#include "photos/PlayerData.h"
#include "qz/assets/AssetManager.h"
#include "qz/assets/Manifest.h"
#include "qz/random/Random.h"
#include "qz/tween/Ease.h"
#include "services/map/StreetMap.h"
#include "world/MapElement.h"
#include "world/MapGestures.h"
#include "world/MapOverlay.h"
#include "world/MapPinGroups.h"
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
// The square a pin covers on the map (its collider's), world units at every zoom.
constexpr float PIN_SIZE = 7.0f;
constexpr const char* MAP_GLIDE_THREAD = "map glide";
constexpr float MAX_GESTURE_STEP = 0.1f;  // seconds; a long frame must not throw a fling far
// What one frame may spend making pins, and how many it makes however slow the machine.
constexpr auto PIN_BUILD_BUDGET = std::chrono::milliseconds(4);
constexpr size_t PIN_BUILD_LEAST = 32;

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
    _glideMapTo(targetLatitude, targetLongitude, MAP_ZOOM);
    _showAllMapMarkers();
}

void World::_glideMapTo(float latitude, float longitude, float zoom) {
    Info glide(this, MAP_GLIDE_SECONDS, Ease::Out);
    glide.thread = MAP_GLIDE_THREAD;
    // The runner finishes the glide before the frame's map step, which then no longer follows:
    // the last value is put on the map here, or the glide would stop one frame short.
    glide.complete = [this] {
        if (_flagTweeningMap && _mapObject) _mapObject->updateMap(_coordX, _coordY, _mapZoom);
        _flagTweeningMap = false;
    };
    _tween->tween(glide, {Prop("coordX", latitude), Prop("coordY", longitude), Prop("mapZoom", zoom)});
}

void World::_showAllMapMarkers() {
    if (!_mapObject || !_mapParent) return;
    // Making a pin is a template's worth of objects: a thousand of them at once would hold up
    // the frame that enters map mode for tens of milliseconds. Each frame makes what fits in its
    // share, the rest come on the next map steps (grouped afresh as they do, which is cheap).
    const auto until = std::chrono::steady_clock::now() + PIN_BUILD_BUDGET;
    // The thumbnails are asked for at once, though, pin or no pin yet: read off the frame loop,
    // they come no later for the pins being made a few frames on.
    if (!_mapMarkersPending)
        for (const auto& record : PlayerData::photos)
            if (record->hasPosition() && !_mapIndex.count(record->uid) && _mapPicturesAsked.insert(record->uid).second)
                _askForPinPicture(record->uid);
    _mapMarkersPending = false;
    size_t made = 0;
    for (size_t index = 0; index < PlayerData::photos.size(); ++index) {
        const auto& record = PlayerData::photos[index];
        const std::string uid = record->uid;
        // A photo whose place nobody knows has no spot on the map.
        if (!record->hasPosition() || _mapIndex.count(uid)) continue;
        if (made >= PIN_BUILD_LEAST && std::chrono::steady_clock::now() >= until) {
            _mapMarkersPending = true;
            break;
        }
        ++made;
        auto* object = QZ::AssetManager::getAsset(Manifest::Asset::MapElement);
        auto* pin = object ? object->getComponent<MapElement>() : nullptr;
        if (!pin) continue;
        object->transform().setParent(&_mapParent->transform(), false);
        const float a = QZ::Random::randomFloat(5, 10, "def");
        const float b = QZ::Random::randomFloat(5, 10, "def");
        pin->setPlace(record->latitude + a * PIN_OFFSET_DEGREES, record->longitude + b * PIN_OFFSET_DEGREES, uid,
                      record);
        // Its thumbnail, when it came before the pin; else it is asked for (once).
        if (const auto early = _mapEarlyPictures.find(uid); early != _mapEarlyPictures.end()) {
            pin->picture(early->second);
            _mapEarlyPictures.erase(early);
        } else if (!_mapPicturesAsked.count(uid)) {
            _askForPinPicture(uid);
        }
        _mapPicturesAsked.erase(uid);
        object->transform().localPosition(mapPosition(*_mapObject, object->transform(), pin->latitude, pin->longitude,
                                                      PIN_STEP_HEIGHT * static_cast<float>(index)));
        // Drawn from the next map step on, if it is in view and leads its group: most of a large
        // library is off the screen and never needs to start.
        object->setActive(false);
        _mapList.emplace_back(uid, pin);
        _mapIndex.emplace(uid, pin);
    }
    _mapGroupedPins = 0;  // grouped afresh, which shows the pins in view
    if (_mapPosition) {
        auto& marker = _mapPosition->transform();
        glm::vec3 p = marker.localPosition();
        p.y = PIN_STEP_HEIGHT * static_cast<float>(PlayerData::photos.size());
        marker.localPosition(p);
    }
}

void World::_askForPinPicture(const std::string& uid) {
    // A pin shows a small square of the photo: its thumbnail, read off the frame loop, so
    // entering map mode with a thousand photos holds up no frame and never holds every photo at
    // full size. The pin takes it when it comes, if it is still on the map; one still to be made
    // finds it waiting.
    PhotoManager::LoadThumbnailAsync(
        uid, [this, alive = std::weak_ptr<bool>(_alive), uid](const std::shared_ptr<engine::Texture>& thumbnail) {
            const auto still = alive.lock();
            if (!still || !*still) return;
            if (auto it = _mapIndex.find(uid); it != _mapIndex.end()) it->second->picture(thumbnail);
            else if (_mapPicturesAsked.count(uid)) _mapEarlyPictures[uid] = thumbnail;
        });
}

void World::_updateMap() {
    if (!_mapObject) return;
    _updateMapGestures();
    if (_flagTweeningMap) _mapObject->updateMap(_coordX, _coordY, _mapZoom);
    if (_mapMarkersPending && _gameState == HUD_STATE::MAP) _showAllMapMarkers();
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
    if (_gameState == HUD_STATE::MAP) _groupMapPins();
}

void World::_updateMapGestures() {
    if (!_mapGestures) _mapGestures = std::make_shared<MapGestures>();
    if (_gameState != HUD_STATE::MAP || !_mapCamera || !_mapParent || !_mapParent->activeInHierarchy()) {
        _mapGestures->reset();
        return;
    }
    const float dt = std::min(engine::Time::unscaledDeltaTime(), MAX_GESTURE_STEP);
    const bool moved = _mapGestures->update(engine::Input::touches(), dt, *_mapObject, *_mapCamera,
                                            [](int finger) { return engine::EventSystem::isPointerOverUi(finger); });
    if (moved) {
        // The user has the map now: a glide still under way gives it up, and the read-outs are
        // where the user left it, for the next glide to start from.
        _tween->stopThread(this, MAP_GLIDE_THREAD);
        _flagTweeningMap = false;
        const glm::dvec2 centre = _mapObject->centerLatitudeLongitude();
        _coordX = static_cast<float>(centre.x);
        _coordY = static_cast<float>(centre.y);
        _mapZoom = _mapObject->zoom();
    }
    if (moved) {
        _mapUserMoving = true;
    } else if (_mapUserMoving && !_mapGestures->flinging() && !_mapGestures->touching()) {
        // Once a move has come to rest: where the user left the map.
        _mapUserMoving = false;
        char where[96];
        std::snprintf(where, sizeof where, "Map moved by the user to %.5f, %.5f at zoom %.2f", _coordX, _coordY,
                      static_cast<double>(_mapZoom));
        engine::Log::info(where);
    }
    if (auto tap = _mapGestures->tap()) _checkHit(*tap);
}

void World::_tapMap(glm::vec2 position) {
    if (!_mapCamera || !_mapObject) return;
    engine::RaycastHit hit;
    auto* pin = engine::Physics::raycast(_mapCamera->screenPointToRay(position), hit) && hit.object
                    ? hit.object->getComponentInParent<MapElement>()
                    : nullptr;
    if (!pin) {
        if (_mapGestures && _mapGestures->bareTap(position, *_mapObject, *_mapCamera)) {
            _tween->stopThread(this, MAP_GLIDE_THREAD);
            _flagTweeningMap = false;
            const glm::dvec2 centre = _mapObject->centerLatitudeLongitude();
            _coordX = static_cast<float>(centre.x);
            _coordY = static_cast<float>(centre.y);
            _mapZoom = _mapObject->zoom();
        }
        return;
    }
    const std::vector<MapElement::Member>& members = pin->group();
    if (members.size() > 1) {
        // Zoomed in until the group parts, centred on it; at the last level, photos taken at one
        // spot never part: the first of them opens, and the preview browses on from it.
        std::vector<glm::vec2> offsets;
        const glm::vec3 lead = _mapObject->geoToWorldPosition(pin->latitude, pin->longitude);
        for (const MapElement::Member& member : members) {
            if (member.uid == pin->uid) continue;
            if (auto* other = mapElement(member.uid)) {
                const glm::vec3 p = _mapObject->geoToWorldPosition(other->latitude, other->longitude);
                offsets.emplace_back(p.x - lead.x, p.z - lead.z);
            }
        }
        const float deepest = _mapObject->zoomRange().y;
        const float zoom = _mapObject->zoom();
        const int reach = std::max(0, static_cast<int>(std::floor(deepest - zoom + 1e-3f)));
        // As far in as they need to stand apart, or as far as the source goes.
        const int levels = std::min(reach, levelsUntilParted(offsets, PIN_SIZE, reach));
        if (levels > 0) {
            _coordX = static_cast<float>(_mapObject->centerLatitudeLongitude().x);
            _coordY = static_cast<float>(_mapObject->centerLatitudeLongitude().y);
            _mapZoom = zoom;
            _flagTweeningMap = true;
            _tween->stopThread(this, MAP_GLIDE_THREAD);
            _glideMapTo(pin->latitude, pin->longitude, std::min(deepest, zoom + static_cast<float>(levels)));
            return;
        }
    }
    QZ::Cloud::set(CLOUD::STRING_PREVIEW_IMAGE, members.empty() ? pin->uid : members.front().uid);
    // Photos of one spot that never part are browsed among themselves.
    std::string group;
    if (members.size() > 1)
        for (const MapElement::Member& member : members) group += member.uid + "\n";
    QZ::Cloud::set(CLOUD::STRING_PREVIEW_GROUP, group);
    ConstantsEvent::dispatchFlow(FLOW_EVENT::IMAGE_PREVIEW_OPEN);
}

void World::_groupMapPins() {
    if (!_mapOverlay && _mapParent) _mapOverlay = std::make_shared<MapOverlay>(_mapParent);
    const float zoom = _mapObject->zoom();
    if (zoom != _mapGroupedZoom || _mapList.size() != _mapGroupedPins) {
        _mapGroupedZoom = zoom;
        _mapGroupedPins = _mapList.size();
        // Grouped on the whole world's plane at this zoom, not around the present centre, so a
        // pan never moves a pin from one group to another.
        const double unitsPerWorld = std::exp2(static_cast<double>(zoom)) * _mapObject->tileWorldSize();
        std::vector<glm::dvec2> positions;
        positions.reserve(_mapList.size());
        for (const auto& [uid, pin] : _mapList)
            positions.push_back(services::mercator::project(pin->latitude, pin->longitude) * unitsPerWorld);
        const MapPinGroups groups = groupPins(positions, PIN_SIZE);
        _mapLeaders = groups.leader;
        std::vector<std::vector<MapElement::Member>> members(_mapList.size());
        for (size_t i = 0; i < _mapList.size(); ++i)
            if (groups.size[_mapLeaders[i]] > 1)
                members[_mapLeaders[i]].push_back({_mapList[i].first, _mapList[i].second->record()});
        for (size_t i = 0; i < _mapList.size(); ++i)
            if (_mapLeaders[i] == i) _mapList[i].second->group(std::move(members[i]));
    }
    // Only the pins that lead their group and are in view are drawn: with every photo on the map
    // most pins are off the screen, and each costs the renderer its quads.
    glm::vec3 low(-1e30f), high(1e30f);
    if (_mapCamera) {
        glm::vec3 a, b;
        const glm::vec2 screen(static_cast<float>(engine::Screen::width()),
                               static_cast<float>(engine::Screen::height()));
        if (MapGestures::mapPoint(*_mapCamera, *_mapObject, {0, 0}, a) &&
            MapGestures::mapPoint(*_mapCamera, *_mapObject, screen, b)) {
            low = glm::min(a, b) - glm::vec3(PIN_SIZE);
            high = glm::max(a, b) + glm::vec3(PIN_SIZE);
        }
    }
    for (size_t i = 0; i < _mapList.size(); ++i) {
        MapElement* pin = _mapList[i].second;
        const glm::vec3 p = pin->transform().position();
        const bool shown = _mapLeaders[i] == i && p.x >= low.x && p.x <= high.x && p.z >= low.z && p.z <= high.z;
        if (pin->sceneObject().activeSelf() != shown) pin->sceneObject().setActive(shown);
    }
    std::vector<MapOverlay::Badge> badges;
    if (_mapCamera) {
        for (size_t i = 0; i < _mapList.size() && i < _mapLeaders.size(); ++i) {
            MapElement* pin = _mapList[i].second;
            if (_mapLeaders[i] != i || !pin->sceneObject().activeSelf()) continue;
            const size_t count = pin->group().size();
            if (count < 2) continue;
            // At the pin's upper right corner as the map camera sees it.
            const glm::vec3 corner =
                pin->transform().position() + glm::vec3(PIN_SIZE * 0.5f, PIN_STEP_HEIGHT, PIN_SIZE * 0.5f);
            const glm::vec3 screen = _mapCamera->worldToScreenPoint(corner);
            badges.push_back({{screen.x, screen.y}, count});
        }
    }
    if (_mapOverlay) _mapOverlay->show(badges, services::StreetMap::attribution());
}

size_t World::mapGroupCount() const {
    size_t n = 0;
    for (size_t i = 0; i < _mapLeaders.size(); ++i) n += _mapLeaders[i] == i;
    return _mapLeaders.size() == _mapList.size() ? n : _mapList.size();
}

MapElement* World::mapGroupLeader(const std::string& uid) const {
    for (size_t i = 0; i < _mapList.size() && i < _mapLeaders.size(); ++i)
        if (_mapList[i].first == uid) return _mapList[_mapLeaders[i]].second;
    return mapElement(uid);
}
