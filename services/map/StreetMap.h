#pragma once
// The street map: a component whose object's horizontal plane (local height 0) is the map, drawn
// as textured tile quads below it. The map is centred on a latitude and longitude at a fractional
// zoom; one tile of the whole zoom below spans tileWorldSize world units at that zoom and grows
// towards twice that until the next whole zoom. East is +X, north is +Z.
//
// Tiles come from Services::map(). Where a tile has not arrived, a coarser tile already at hand
// stands in for it; where there is none, or the source has no image, a neutral street grid is
// drawn, so the map never shows holes. Zooms deeper than the source's are drawn from its deepest.
//
// Template fields: "latitude", "longitude", "zoom" (the first centre), "tileWorldSize",
// "tileRadius" (tiles drawn on each side of the centre tile).
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "services/map/WebMercator.h"

namespace engine {
class MeshRenderer;
}

namespace services {

class StreetMap : public engine::Component {
public:
    static constexpr float DEFAULT_TILE_WORLD_SIZE = 100.0f;
    static constexpr int DEFAULT_TILE_RADIUS = 2;
    static constexpr size_t IMAGES_KEPT = 128;           // decoded tiles kept for going back
    static constexpr double RETRY_MISSING_AFTER_S = 30;  // a tile the source had no image for

    // Moves the map: latitude is held inside the projection, longitude wrapped, zoom 0..22.
    void updateMap(double latitude, double longitude, float zoom);
    // (latitude, longitude) of the centre, degrees.
    glm::dvec2 centerLatitudeLongitude() const { return _center; }
    float zoom() const { return _zoom; }

    // The user's moves. panBy slides the map's content by a distance on its plane (world units),
    // so the spot under a finger stays under it. zoomAbout changes the zoom keeping the spot at
    // a world position where it is. Both keep to zoomRange().
    void panBy(const glm::vec3& worldDelta);
    void zoomAbout(const glm::vec3& worldPoint, float zoom);
    // The zooms the user may reach: the source's levels (2 to 19 when there is no source). A map
    // the app put outside them may still be moved back towards them.
    glm::vec2 zoomRange() const;
    static constexpr int DEFAULT_MIN_USER_ZOOM = 2, DEFAULT_MAX_USER_ZOOM = 19;
    // The present source's credit, drawn in a corner of the map view; empty when it asks none.
    static std::string attribution();

    // The world position of a latitude and longitude on the map plane (height 0), by the shorter
    // way around the world from the centre.
    glm::vec3 geoToWorldPosition(double latitude, double longitude) const;
    // (latitude, longitude) of a world position, its height ignored.
    glm::dvec2 worldToGeoPosition(const glm::vec3& world) const;

    float tileWorldSize() const { return _tileWorldSize; }
    void tileWorldSize(float units);
    int tileRadius() const { return _tileRadius; }
    void tileRadius(int tiles);

    // What is drawn now, one entry per quad.
    struct DrawnTile {
        TileId tile;               // the tile at the drawn zoom (its row may lie off the world)
        TileId imageTile;          // the tile whose image is shown, when one is
        bool hasImage = false;     // false: the neutral grid
        glm::vec3 localCentre{0};  // in this object's space
        float size = 0;            // world units across
        glm::vec4 uvScaleOffset{1, 1, 0, 0};
    };
    std::vector<DrawnTile> drawnTiles() const;

    // The neutral street grid drawn where no image is at hand.
    static std::shared_ptr<engine::Texture> gridTexture();

    void readFields(const nlohmann::json& fields) override;

protected:
    void onStart() override;
    void update() override;
    void onDestroy() override;

private:
    struct Quad {
        engine::SceneObject* object = nullptr;
        engine::MeshRenderer* renderer = nullptr;
        std::shared_ptr<engine::Material> material;
        DrawnTile drawn;
    };
    struct Image {
        std::shared_ptr<engine::Texture> texture;
        unsigned long long lastUsed = 0;
    };

    void _layout();
    void _ensureQuads();
    void _request(const TileId& tile);
    void _received(const TileId& tile, std::shared_ptr<engine::Texture> image);
    // Requests for tiles no longer drawn are called off, so a fast pan asks for nothing it left.
    void _cancelLeftBehind(const std::set<TileId>& wanted);
    // The best image at hand for a tile: its own, or a cached ancestor's part of it.
    bool _imageFor(const TileId& tile, int sourceMaxZoom, TileId& imageTile, glm::vec4& uv);
    void _evict();
    glm::dvec2 _centreInTiles(int zoom) const;

    glm::dvec2 _center{0, 0};
    float _zoom = 15;
    float _tileWorldSize = DEFAULT_TILE_WORLD_SIZE;
    int _tileRadius = DEFAULT_TILE_RADIUS;
    std::vector<Quad> _quads;
    std::map<TileId, Image> _images;
    std::set<TileId> _pending;
    std::map<TileId, double> _missingUntil;  // unscaled time after which to ask again
    unsigned long long _layoutCount = 0;
    bool _needsLayout = true;
    double _nextRetryCheck = 0;
    // Tile answers hold this weakly: an answer arriving after the map is gone does nothing.
    std::shared_ptr<StreetMap*> _self = std::make_shared<StreetMap*>(this);
};

}  // namespace services
