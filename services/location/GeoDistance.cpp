/*
 * Turns two positions in degrees into a distance over the sphere's surface, in metres, by way of
 * the haversine formula.
 */
#include "services/location/GeoDistance.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace services {

double distanceMetres(double latitudeA, double longitudeA, double latitudeB, double longitudeB) {
    constexpr double EARTH_RADIUS_M = 6371008.8;
    constexpr double RAD = std::numbers::pi / 180.0;
    const double dLat = (latitudeB - latitudeA) * RAD;
    const double dLon = (longitudeB - longitudeA) * RAD;
    // Haversine: well conditioned for the short distances that matter here.
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(latitudeA * RAD) * std::cos(latitudeB * RAD) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // For nearly opposite points rounding can lift the root just above 1, where asin gives NaN;
    // min holds it at 1.
    return 2 * EARTH_RADIUS_M * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace services
