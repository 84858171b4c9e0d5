#include "world/MapElement.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "app/ConstantsEvent.h"
#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "photos/PlayerData.h"

ENGINE_COMPONENT(MapElement);

namespace {

// Every pin hears star changes through one subscription, looked up by uid: a subscription per
// pin would copy the whole subscriber list each time one is added, which with every photo on
// the map grows with the square of the photos.
struct StarListeners {
    std::unordered_map<std::string, std::vector<MapElement*>> byUid;
    bool subscribed = false;

    void onStarChange(const std::string& id) {
        auto it = byUid.find(id);
        if (it == byUid.end()) return;
        const std::vector<MapElement*> pins = it->second;  // a pin may change the table
        for (MapElement* pin : pins) pin->_onStarChange(id);
    }
    void add(const std::string& uid, MapElement* pin) {
        if (!subscribed) {
            ConstantsEvent::eventStarChange.subscribe(this, &StarListeners::onStarChange);
            subscribed = true;
        }
        byUid[uid].push_back(pin);
    }
    void remove(const std::string& uid, MapElement* pin) {
        auto it = byUid.find(uid);
        if (it == byUid.end()) return;
        std::erase(it->second, pin);
        if (it->second.empty()) byUid.erase(it);
    }
};

StarListeners& starListeners() {
    static StarListeners listeners;
    return listeners;
}

}  // namespace

void MapElement::onStart() {
    _lookUp();
    _listen();
}

void MapElement::onDestroy() {
    for (const std::string& id : _listening) starListeners().remove(id, this);
    _listening.clear();
    _destroyed = true;
    thumbnailAtlas().remove(_thumbnail);
}

void MapElement::_listen() {
    // From the moment it has a photo, shown or not: a pin kept hidden off the screen must still
    // have the right star when it comes into view.
    std::vector<std::string> wanted;
    if (!_destroyed) {
        if (!uid.empty()) wanted.push_back(uid);
        for (const Member& m : _group)
            if (m.uid != uid) wanted.push_back(m.uid);
    }
    if (wanted == _listening) return;
    for (const std::string& id : _listening) starListeners().remove(id, this);
    for (const std::string& id : wanted) starListeners().add(id, this);
    _listening = std::move(wanted);
}

void MapElement::_lookUp() {
    if (_photoRenderer) return;
    if (auto* photo = sceneObject().findPath("photo")) _photoRenderer = photo->getComponent<engine::MeshRenderer>();
    _star = sceneObject().findPath("icon/map_star");
    if (_photoRenderer) {
        // The thumbnail is this pin's own: the material must be too.
        auto material = _photoRenderer->material() ? std::make_shared<engine::Material>(*_photoRenderer->material())
                                                   : std::make_shared<engine::Material>();
        _photoRenderer->material(std::move(material));
    }
    if (!_photoRenderer || !_star)
        engine::Log::info("MapElement: the pin template lacks \"photo\" or \"icon/map_star\"");
}

std::shared_ptr<PhotoData> MapElement::record() const {
    if (auto kept = _record.lock()) return kept;
    return PlayerData::GetPhotoData(uid);
}

bool MapElement::starred() const {
    const auto r = record();
    return r && r->starred;
}

void MapElement::_showStar() {
    if (!_star) return;
    bool on = starred();
    for (size_t i = 0; i < _group.size() && !on; ++i) {
        if (_group[i].uid == uid) continue;
        auto member = _group[i].record.lock();
        if (!member) member = PlayerData::GetPhotoData(_group[i].uid);
        on = member && member->starred;
    }
    _star->setActive(on);
}

void MapElement::group(std::vector<Member> members) {
    if (members == _group) return;
    _group = std::move(members);
    _listen();
    _lookUp();
    _showStar();
}

glm::ivec4 MapElement::centreSquare(int w, int h) {
    if (w > h) return {static_cast<int>(std::floor(w * 0.5 - h * 0.5)), 0, h, h};
    return {0, static_cast<int>(std::floor(h * 0.5 - w * 0.5)), w, w};
}

engine::TextureAtlas& MapElement::thumbnailAtlas() {
    // 4 x 4 cells of 192: a 768-pixel page holds 16 pins, whose smaller levels go down to 3
    // pixels a pin before two cells would mix. A page is made in the frame whose pin first needs
    // it, memory and GPU levels at once: small pages keep that a few milliseconds, which the
    // thumbnails' handover, paced by the clock, can fit around; a thousand pins still draw in a
    // few dozen calls.
    static engine::TextureAtlas atlas(THUMBNAIL_CELL, 4);
    return atlas;
}

void MapElement::setPhoto(const std::shared_ptr<engine::Texture>& tex, float lat, float log, const std::string& puid,
                          const std::shared_ptr<PhotoData>& record) {
    setPlace(lat, log, puid, record);
    if (!tex) {
        engine::Log::info("MapElement.setPhoto: no photo");
        return;
    }
    picture(tex);
}

void MapElement::setPlace(float lat, float log, const std::string& puid, const std::shared_ptr<PhotoData>& record) {
    uid = puid;
    _record = record && record->uid == puid ? record : std::shared_ptr<PhotoData>();
    _listen();
    latitude = lat;
    longitude = log;
    _lookUp();
    _showStar();
}

void MapElement::picture(const std::shared_ptr<engine::Texture>& tex) {
    if (!tex || _destroyed) return;
    const glm::ivec4 square = centreSquare(tex->width(), tex->height());
    engine::TextureAtlas::Slot slot = thumbnailAtlas().add(*tex, square.x, square.y, square.z, square.w);
    if (!slot) {
        engine::Log::info("MapElement: the photo of " + engine::quoteForLog(uid) + " holds no pixels");
        return;
    }
    _lookUp();
    // The new one is in before the old cell goes, so a pin never shows another pin's picture.
    thumbnailAtlas().remove(_thumbnail);
    _thumbnail = std::move(slot);
    if (_photoRenderer && _photoRenderer->material()) {
        _photoRenderer->material()->mainTexture(_thumbnail.page);
        _photoRenderer->material()->mainTextureScaleOffset(_thumbnail.scaleOffset);
    }
}

void MapElement::_onStarChange(const std::string& id) {
    if (id == uid || std::any_of(_group.begin(), _group.end(), [&](const Member& m) { return m.uid == id; }))
        _showStar();
}
