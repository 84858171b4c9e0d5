#pragma once
// A segment from p0 to p1 with its derived values (vector, normal, slope, y-intercept, length),
// refreshed by recalculate whenever an end moves. Most tests work in the x-y plane.
#include <string>

#include "qz/math/Point.h"

namespace QZ::Math {

class Line {
public:
    static constexpr float _FLOAT_TEST_DISTANCE = 0.01f;
    // The slope given to a vertical line (|dx| < 0.01).
    static constexpr float VERTICAL_SLOPE = 100000.0f;

    Line() { recalculate(); }
    Line(const Point& p0, const Point& p1);
    Line(float pX0, float pY0, float pX1, float pY1);

    Line& to(const Point& p0, const Point& p1);
    Line& to(float pX0, float pY0, float pX1, float pY1);
    Line& originTo(const Point& p0);
    Line& originTo(float pX, float pY);
    Line& endTo(const Point& p1);
    Line& endTo(float pX, float pY);

    void recalculate();

    const Point& p0() const { return _p0; }
    const Point& p1() const { return _p1; }
    // (p1 − p0) in x and y, z 0.
    const Point& vector() const { return _vector; }
    // The perpendicular (vector.y, −vector.x) of the vector.
    const Point& normal() const { return _normal; }
    float slope() const { return _slope; }
    float yIntercept() const { return _yIntercept; }
    // Distance p0–p1, three decimals.
    float length() const { return _length; }
    // Keeps p0 and the direction and moves p1; nothing for a zero-length line.
    void length(float pLength);

    Point center() const { return getPointAtT(0.5f); }
    float centerX() const { return center().x; }
    float centerY() const { return center().y; }
    // p0 + vector × t, cleaned.
    Point getPointAtT(float t) const;

    Line& flip();
    Line& clean();
    Line copy() const { return *this; }

    // Turns the vector about p0 by pAngle degrees (or to the absolute angle) and moves p1 with it.
    Line& rotate(float pAngle);
    Line& rotateTo(float pAngle);
    // Moves p0 backwards along the line; lengthens the line at p1.
    Line& shiftOrigin(float pDist);
    Line& shiftEnd(float pDist);

    // The point's parameters along x and along y (0 where the line has no extent) both in [0, 1]:
    // inside the segment's bounding box. With pDebug the two values go to the log.
    bool testPointSegmentIntercept(const Point& pPoint, bool pDebug = false) const;
    // The other line's normal dotted with this line's vector.
    float testLineDot(const Line& pLine) const;

    // Both ends within 0.01 on every coordinate (absolute difference).
    bool equals(const Line& pLine) const;

    std::string ToString() const;

private:
    // The unit direction of the vector in x and y; (0, 0) for a zero-length vector.
    void _direction(float& pX, float& pY) const;

    Point _p0, _p1;
    Point _normal;
    Point _vector;
    Point _parametricDenom;
    float _slope = 0;
    float _yIntercept = 0;
    float _length = 0;
};

}  // namespace QZ::Math
