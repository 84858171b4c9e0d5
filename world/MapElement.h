#pragma once
// One photo's pin on the street map: a square thumbnail cut from the middle of the photo and a
// star badge while the photo is starred. Built from "Prefabs/MapElement" (children "photo", a
// quad showing the thumbnail, and "icon/map_star"). The world places it from latitude/longitude.
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class MeshRenderer;
class SceneObject;
class Texture;
}  // namespace engine

class MapElement : public engine::Component {
public:
    std::string uid;
    float latitude = 0;
    float longitude = 0;

    // Fills the pin. tex must hold its pixels on the CPU (saved photos and imports do).
    void setPhoto(const std::shared_ptr<engine::Texture>& tex, float lat, float log, const std::string& puid);
    void _onStarChange(const std::string& id);

    // The centre square of a photo, as a new texture (exposed for tests).
    static std::shared_ptr<engine::Texture> centreSquare(const engine::Texture& tex);
    const std::shared_ptr<engine::Texture>& thumbnail() const { return _thumbnail; }
    engine::SceneObject* star() const { return _star; }

protected:
    void onStart() override;
    void onDestroy() override;

private:
    void _lookUp();
    void _showStar();
    engine::MeshRenderer* _photoRenderer = nullptr;
    engine::SceneObject* _star = nullptr;
    std::shared_ptr<engine::Texture> _thumbnail;
    bool _subscribed = false;
};
