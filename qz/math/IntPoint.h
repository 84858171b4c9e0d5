/*
 * Holds a pair of ints with component-wise sums and differences and exact comparison, plus
 * conversions to float vectors and to text.
 */
#pragma once
// A grid point with exact integer arithmetic.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>

namespace QZ::Math {

class IntPoint {
public:
    constexpr IntPoint() = default;
    constexpr IntPoint(int pX, int pY) : x(pX), y(pY) {}

    int x = 0, y = 0;

    // Only declared here and defined after the class, because the type is still incomplete inside
    // its own body.
    static const IntPoint zero;
    static const IntPoint negativeOne;

    // Plain int arithmetic, so the results must stay within the range of int.
    constexpr IntPoint operator+(const IntPoint& p) const { return {x + p.x, y + p.y}; }
    constexpr IntPoint operator-(const IntPoint& p) const { return {x - p.x, y - p.y}; }
    constexpr bool equals(int pX, int pY) const { return x == pX && y == pY; }
    constexpr bool equals(const IntPoint& p) const { return equals(p.x, p.y); }
    constexpr bool operator==(const IntPoint&) const = default;

    // A float holds every integer exactly only up to 16777216 in size; larger coordinates may be
    // rounded.
    glm::vec2 vector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }
    glm::vec3 vector3() const { return {static_cast<float>(x), static_cast<float>(y), 0.0f}; }
    // "[IntPoint] { x:3 y:4 }"
    std::string ToString() const { return "[IntPoint] { x:" + std::to_string(x) + " y:" + std::to_string(y) + " }"; }
};

inline constexpr IntPoint IntPoint::zero{0, 0};
inline constexpr IntPoint IntPoint::negativeOne{-1, -1};

}  // namespace QZ::Math
