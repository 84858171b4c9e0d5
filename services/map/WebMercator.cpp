/*
 * Converts between degrees, normalised map positions and tile numbers, the tile functions building
 * on project() and unproject().
 */
#include "services/map/WebMercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace services::mercator {

glm::dvec2 project(double latitude, double longitude) {
    const double lat = std::clamp(latitude, -MAX_LATITUDE, MAX_LATITUDE) * std::numbers::pi / 180;
    const double x = (longitude + 180.0) / 360.0;
    // The equator gives log(1) = 0 and so y = 0.5. The clamp above keeps the poles out, where the
    // logarithm runs off to infinity.
    const double y = 0.5 - std::log(std::tan(std::numbers::pi / 4 + lat / 2)) / (2 * std::numbers::pi);
    return {x, y};
}

glm::dvec2 unproject(glm::dvec2 position) {
    const double lon = position.x * 360.0 - 180.0;
    const double lat = std::atan(std::sinh(std::numbers::pi * (1 - 2 * position.y))) * 180 / std::numbers::pi;
    return {lat, lon};
}

TileId tileAt(double latitude, double longitude, int zoom) {
    const glm::dvec2 p = project(latitude, longitude);
    const long long n = tilesAcross(zoom);
    long long x = static_cast<long long>(std::floor(p.x * static_cast<double>(n)));
    long long y = static_cast<long long>(std::floor(p.y * static_cast<double>(n)));
    // A remainder keeps the sign of a negative column, hence the added n. Longitude 180 gives x =
    // n and wraps to 0.
    x = ((x % n) + n) % n;
    y = std::clamp(y, 0LL, n - 1);
    return {zoom, static_cast<int>(x), static_cast<int>(y)};
}

glm::dvec2 tileNorthWest(const TileId& tile) {
    const double n = static_cast<double>(tilesAcross(tile.zoom));
    return unproject({tile.x / n, tile.y / n});
}

}  // namespace services::mercator
