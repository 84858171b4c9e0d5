#include "world/MapElement.h"

#include <cmath>
#include <cstring>

#include "app/ConstantsEvent.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "photos/PlayerData.h"

ENGINE_COMPONENT(MapElement);

void MapElement::onStart() {
    _lookUp();
    if (!_subscribed) {
        ConstantsEvent::eventStarChange.subscribe(this, &MapElement::_onStarChange);
        _subscribed = true;
    }
}

void MapElement::onDestroy() {
    if (_subscribed) ConstantsEvent::eventStarChange.unsubscribe(this, &MapElement::_onStarChange);
    _subscribed = false;
    if (_thumbnail) _thumbnail->destroy();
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

void MapElement::_showStar() {
    if (!_star) return;
    auto record = PlayerData::GetPhotoData(uid);
    _star->setActive(record && record->starred);
}

std::shared_ptr<engine::Texture> MapElement::centreSquare(const engine::Texture& tex) {
    const int w = tex.width(), h = tex.height();
    int side, x0 = 0, y0 = 0;
    if (w > h) {
        side = h;
        x0 = static_cast<int>(std::floor(w * 0.5 - h * 0.5));
    } else {
        side = w;
        y0 = static_cast<int>(std::floor(h * 0.5 - w * 0.5));
    }
    auto square = std::make_shared<engine::Texture>(side, side, engine::TextureFormat::RGBA32, true);
    const auto& from = tex.pixels();
    auto& to = square->pixels();
    if (from.size() >= static_cast<size_t>(w) * h * 4) {
        for (int y = 0; y < side; ++y)
            std::memcpy(&to[static_cast<size_t>(y) * side * 4], &from[(static_cast<size_t>(y + y0) * w + x0) * 4],
                        static_cast<size_t>(side) * 4);
    }
    square->apply();
    return square;
}

void MapElement::setPhoto(const std::shared_ptr<engine::Texture>& tex, float lat, float log, const std::string& puid) {
    uid = puid;
    latitude = lat;
    longitude = log;
    _lookUp();
    _showStar();
    if (!tex) {
        engine::Log::info("MapElement.setPhoto: no photo");
        return;
    }
    if (_thumbnail) _thumbnail->destroy();
    _thumbnail = centreSquare(*tex);
    if (_photoRenderer && _photoRenderer->material()) _photoRenderer->material()->mainTexture(_thumbnail);
}

void MapElement::_onStarChange(const std::string& id) {
    if (id == uid) _showStar();
}
