#pragma once
// The cleaning rule of the geometry types: three decimals, exact halves to the even neighbour,
// all in single precision.
#include <cmath>

namespace QZ::Math {

inline float cleanCoordinate(float pValue) {
    // nearbyint rounds halves to even under the default rounding mode and raises no flags.
    return std::nearbyint(pValue * 1000.0f) / 1000.0f;
}

constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float RAD_TO_DEG = 57.295776f;

}  // namespace QZ::Math
