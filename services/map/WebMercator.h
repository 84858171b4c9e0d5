#pragma once
// Web Mercator, the projection of street-map tiles. Positions are normalised to the whole world:
// x from 0 at 180° W to 1 at 180° E, y from 0 at the northern edge (85.0511° N) to 1 at the
// southern one, the way tile numbers run. At zoom z the world is 2^z × 2^z tiles.
#include <compare>
#include <glm/glm.hpp>

namespace services {

struct TileId {
    int zoom = 0;
    int x = 0;
    int y = 0;  // 0 is the northernmost row
    auto operator<=>(const TileId&) const = default;
};

namespace mercator {

constexpr double MAX_LATITUDE = 85.05112877980659;  // where the projected world is square
constexpr int MAX_ZOOM = 22;

// (x, y) of a latitude and longitude in degrees; latitudes beyond the edge are held at it.
glm::dvec2 project(double latitude, double longitude);
// (latitude, longitude) in degrees of a normalised position.
glm::dvec2 unproject(glm::dvec2 position);
// The tile holding a position at a whole zoom (x wrapped around the world, y held inside it).
TileId tileAt(double latitude, double longitude, int zoom);
// Latitude and longitude of a tile's north-west corner.
glm::dvec2 tileNorthWest(const TileId& tile);
// Tiles across the world at a zoom.
inline long long tilesAcross(int zoom) { return 1LL << zoom; }

}  // namespace mercator
}  // namespace services
