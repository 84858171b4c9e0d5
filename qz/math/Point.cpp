/*
 * Gives vectors their arithmetic, rotation, projection and comparison. Operators build a new point
 * through cleaned(), so their results are rounded, while the mutating methods work in place and
 * return the same object for chaining. They write through to(), which stores the coordinates and
 * refreshes the cached length in one step. normalize and getAngleBetween read that cache, so after
 * a direct write to x, y or z calculateLength() must run first.
 */
#include "qz/math/Point.h"

#include <algorithm>
#include <cmath>

#include "qz/math/Clean.h"
#include "qz/utils/HelperFunctions.h"

namespace QZ::Math {

namespace {

Point cleaned(float pX, float pY, float pZ) {
    Point p(pX, pY, pZ);
    p.clean();
    return p;
}

// Strict comparison: a difference of exactly the tolerance does not count as near, and neither
// does NaN.
bool near(float pDifference) { return std::fabs(pDifference) < Point::_FLOAT_TEST_DISTANCE; }

}  // namespace

Point::Point(float pX, float pY, float pZ) : x(pX), y(pY), z(pZ) { calculateLength(); }

Point& Point::to(float pX, float pY, float pZ) {
    x = pX;
    y = pY;
    z = pZ;
    calculateLength();
    return *this;
}

Point& Point::to(const Point& pPoint) { return to(pPoint.x, pPoint.y, pPoint.z); }

float Point::calculateLength() {
    _length = std::sqrt(x * x + y * y + z * z);
    return _length;
}

Point Point::operator+(const Point& p) const { return cleaned(x + p.x, y + p.y, z + p.z); }
Point Point::operator-(const Point& p) const { return cleaned(x - p.x, y - p.y, z - p.z); }
Point Point::operator+(const glm::vec3& v) const { return cleaned(x + v.x, y + v.y, z + v.z); }
Point Point::operator-(const glm::vec3& v) const { return cleaned(x - v.x, y - v.y, z - v.z); }
Point Point::operator*(float s) const { return cleaned(x * s, y * s, z * s); }
Point Point::operator/(float s) const { return cleaned(x / s, y / s, z / s); }
Point Point::add(float pX, float pY, float pZ) const { return cleaned(x + pX, y + pY, z + pZ); }
Point Point::subtract(float pX, float pY, float pZ) const { return cleaned(x - pX, y - pY, z - pZ); }
Point Point::reverse() const { return cleaned(-x, -y, -z); }
// The copy is rounded too, so it can differ slightly from a point whose coordinates were never
// cleaned.
Point Point::copy() const { return cleaned(x, y, z); }

Point& Point::normalize(float pLen) {
    if (pLen != 0.0f && _length != 0.0f) {
        // Example: (3, 4, 0) has length 5, so pLen 10 gives scale 2 and the result (6, 8, 0).
        // Rounding comes last, so the final length can differ slightly from pLen.
        const float scale = pLen / _length;
        to(x * scale, y * scale, z * scale);
        clean();
    } else {
        to(0, 0, 0);
    }
    return *this;
}

Point& Point::normalize() {
    if (_length != 0.0f) to(x / _length, y / _length, z / _length);
    return *this;
}

Point Point::normalizeCopy() const {
    // copy() rounds before the division, so (0.0004, 0, 0) becomes zero and stays zero instead of
    // turning into a unit vector.
    Point p = copy();
    p.normalize();
    return p;
}

float Point::angle() const { return std::atan2(y, x) * RAD_TO_DEG; }

Point& Point::rotate(float pAngle) {
    const float r = pAngle * DEG_TO_RAD;
    const float c = std::cos(r), s = std::sin(r);
    return to(x * c - y * s, x * s + y * c, z);
}

// Turns by the difference from the current angle: (0, 5) is at 90, so a target of 30 rotates it by
// −60.
Point& Point::rotateTo(float pAngle) { return rotate(pAngle - angle()); }

float Point::dot(const Point& pVector) const { return x * pVector.x + y * pVector.y; }

float Point::getAngleBetween(const Point& pPoint) const {
    if (_length == 0.0f || pPoint._length == 0.0f) return 0.0f;
    // Rounding can carry the cosine of (anti)parallel directions just past ±1, where acos fails.
    const float cosine = std::clamp(dot(pPoint) / (_length * pPoint._length), -1.0f, 1.0f);
    return std::acos(cosine) * RAD_TO_DEG;
}

Point& Point::projectOnto(const Point& pPoint) {
    const float lengthSquared = pPoint.x * pPoint.x + pPoint.y * pPoint.y;
    if (lengthSquared == 0.0f) return to(0, 0, 0);
    // Example: (3, 4) onto (2, 0) has dot 6 and squared length 4, so scale is 1.5 and the result
    // (3, 0, 0).
    const float scale = dot(pPoint) / lengthSquared;
    return to(pPoint.x * scale, pPoint.y * scale, 0.0f);
}

Point Point::pseudoCross(const Point& /*pPoint*/) const { return Point(y, -x, z); }

bool Point::equals(const Point& pPoint) const { return equals(pPoint.x, pPoint.y, pPoint.z); }
bool Point::equals(float pX, float pY, float pZ) const { return near(x - pX) && near(y - pY) && near(z - pZ); }
bool Point::equals(float pX, float pY) const { return equals(pX, pY, 0.0f); }

// Going through to() keeps the cached length in step with the rounded coordinates.
Point& Point::clean() { return to(cleanCoordinate(x), cleanCoordinate(y), cleanCoordinate(z)); }

std::string Point::ToString() const {
    return "[Point] { x: " + HelperFunctions::floatToString(x) + " y: " + HelperFunctions::floatToString(y) +
           " z: " + HelperFunctions::floatToString(z) + " }";
}

}  // namespace QZ::Math
