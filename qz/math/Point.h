#pragma once
// A point or vector with a cached length. Operations that make a new point clean it (three
// decimals, halves to even); writing x, y or z directly does not refresh the cached length.
#include <glm/vec3.hpp>
#include <string>

namespace QZ::Math {

class Point {
public:
    static constexpr float _FLOAT_TEST_DISTANCE = 0.01f;

    Point() = default;
    Point(float pX, float pY, float pZ = 0.0f);
    explicit Point(const glm::vec3& pVector) : Point(pVector.x, pVector.y, pVector.z) {}

    float x = 0, y = 0, z = 0;

    Point& to(float pX, float pY, float pZ = 0.0f);
    Point& to(const Point& pPoint);

    // New points, cleaned.
    Point operator+(const Point& p) const;
    Point operator-(const Point& p) const;
    Point operator+(const glm::vec3& v) const;
    Point operator-(const glm::vec3& v) const;
    Point operator*(float s) const;
    Point operator/(float s) const;
    Point add(float pX, float pY, float pZ = 0.0f) const;
    Point subtract(float pX, float pY, float pZ = 0.0f) const;
    Point reverse() const;
    Point copy() const;

    // The cached Euclidean length of x, y, z.
    float length() const { return _length; }
    // Scales to length v (cleaned); a zero v or a zero length gives (0, 0, 0).
    void length(float v) { normalize(v); }
    Point& normalize(float pLen);
    // Unit length (not cleaned); a zero-length point stays as it is.
    Point& normalize();
    Point normalizeCopy() const;
    float calculateLength();

    // Degrees, atan2(y, x).
    float angle() const;
    // Turns x and y counter-clockwise by pAngle degrees.
    Point& rotate(float pAngle);
    Point& rotateTo(float pAngle);

    // x·x′ + y·y′; z is ignored.
    float dot(const Point& pVector) const;
    // Degrees between the two directions; 0 if either length is 0.
    float getAngleBetween(const Point& pPoint) const;
    // Becomes its projection on the direction of pPoint in the x-y plane, z 0; onto a zero
    // direction, (0, 0, 0).
    Point& projectOnto(const Point& pPoint);
    // The perpendicular (y, −x, z) of this point; pPoint is not used.
    Point pseudoCross(const Point& pPoint) const;

    // Within 0.01 on every coordinate (absolute difference).
    bool equals(const Point& pPoint) const;
    bool equals(float pX, float pY, float pZ) const;
    // z compared with 0.
    bool equals(float pX, float pY) const;

    Point& clean();
    glm::vec3 vector3() const { return {x, y, z}; }
    std::string ToString() const;

private:
    float _length = 0;
};

}  // namespace QZ::Math
