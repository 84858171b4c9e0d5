/*
 * Keeps a segment's two ends and its derived values in step: the setters, turns and shifts all end
 * in to(), which stores the ends and recalculates, and clean() recalculates by itself. Code that
 * changes an end directly must do the same.
 */
#include "qz/math/Line.h"

#include <cmath>

#include "engine/core/Log.h"
#include "qz/math/Clean.h"
#include "qz/utils/HelperFunctions.h"

namespace QZ::Math {

Line::Line(const Point& p0, const Point& p1) : _p0(p0), _p1(p1) { recalculate(); }
Line::Line(float pX0, float pY0, float pX1, float pY1) : _p0(pX0, pY0, 0), _p1(pX1, pY1, 0) { recalculate(); }

Line& Line::to(const Point& p0, const Point& p1) {
    _p0 = p0;
    _p1 = p1;
    recalculate();
    return *this;
}
Line& Line::to(float pX0, float pY0, float pX1, float pY1) { return to(Point(pX0, pY0, 0), Point(pX1, pY1, 0)); }
Line& Line::originTo(const Point& p0) { return to(p0, _p1); }
Line& Line::originTo(float pX, float pY) { return originTo(Point(pX, pY, 0)); }
Line& Line::endTo(const Point& p1) { return to(_p0, p1); }
Line& Line::endTo(float pX, float pY) { return endTo(Point(pX, pY, 0)); }

void Line::recalculate() {
    // The length counts z but the vector and slope do not: (0, 0, 0) to (3, 4, 12) has length 13
    // and vector (3, 4, 0).
    const float dx = _p1.x - _p0.x, dy = _p1.y - _p0.y, dz = _p1.z - _p0.z;
    _length = cleanCoordinate(std::sqrt(dx * dx + dy * dy + dz * dz));
    _vector.to(dx, dy, 0);
    _parametricDenom.to(dx, dy, 0);
    _normal = _vector.pseudoCross(_vector);
    // The fixed slope avoids dividing by a dx near zero. From (2, 1) to (4, 5) the slope is 2 and
    // the intercept 1 - 2 * 2 = -3.
    _slope = std::fabs(dx) < _FLOAT_TEST_DISTANCE ? VERTICAL_SLOPE : dy / dx;
    _yIntercept = _p0.y - _p0.x * _slope;
}

void Line::_direction(float& pX, float& pY) const {
    // Measured afresh because _length is rounded and includes z, which would keep the result from
    // being a unit vector.
    const float len = std::sqrt(_vector.x * _vector.x + _vector.y * _vector.y);
    pX = len == 0.0f ? 0.0f : _vector.x / len;
    pY = len == 0.0f ? 0.0f : _vector.y / len;
}

void Line::length(float pLength) {
    const float dx = _p1.x - _p0.x, dy = _p1.y - _p0.y, dz = _p1.z - _p0.z;
    const float current = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (current == 0.0f) return;
    // From (0, 0) to (3, 4), a length of 10 gives scale 2 and moves p1 to (6, 8). A negative
    // length puts p1 on the other side of p0.
    const float scale = pLength / current;
    endTo(Point(_p0.x + dx * scale, _p0.y + dy * scale, _p0.z + dz * scale));
}

// t is not clamped, so values outside 0 to 1 give points beyond the ends; z stays that of p0.
Point Line::getPointAtT(float t) const {
    Point p(_p0.x + _vector.x * t, _p0.y + _vector.y * t, _p0.z);
    p.clean();
    return p;
}

// The copies are needed: to() takes references and writes _p0 first, so passing the members
// themselves would leave both ends equal.
Line& Line::flip() { return to(Point(_p1), Point(_p0)); }

Line& Line::clean() {
    _p0.clean();
    _p1.clean();
    recalculate();
    return *this;
}

Line& Line::rotate(float pAngle) {
    Point turned = _vector;
    turned.rotate(pAngle);
    return endTo(Point(_p0.x + turned.x, _p0.y + turned.y, _p1.z));
}

Line& Line::rotateTo(float pAngle) { return rotate(pAngle - _vector.angle()); }

Line& Line::shiftOrigin(float pDist) {
    float ux, uy;
    _direction(ux, uy);
    // A positive distance moves away from p1: for (0, 0) to (3, 4), a distance of 5 puts p0 at
    // (-3, -4). A negative one shortens the line.
    return originTo(Point(_p0.x - ux * pDist, _p0.y - uy * pDist, _p0.z));
}

Line& Line::shiftEnd(float pDist) {
    float ux, uy;
    _direction(ux, uy);
    return endTo(Point(_p1.x + ux * pDist, _p1.y + uy * pDist, _p1.z));
}

bool Line::testPointSegmentIntercept(const Point& pPoint, bool pDebug) const {
    // Each axis is tested separately, so a point need not lie on the line: for (0, 0) to (4, 2),
    // the point (3, 0.5) gives 0.75 and 0.25 and passes.
    const float tx = _parametricDenom.x == 0.0f ? 0.0f : (pPoint.x - _p0.x) / _parametricDenom.x;
    const float ty = _parametricDenom.y == 0.0f ? 0.0f : (pPoint.y - _p0.y) / _parametricDenom.y;
    if (pDebug)
        engine::Log::info("[Line](testPointSegmentIntercept) tx: " + HelperFunctions::floatToString(tx) +
                          " ty: " + HelperFunctions::floatToString(ty));
    return tx >= 0.0f && tx <= 1.0f && ty >= 0.0f && ty <= 1.0f;
}

// Zero when the two are parallel: vector (3, 4) has normal (4, -3), and against (6, 8) that is 24
// - 24 = 0.
float Line::testLineDot(const Line& pLine) const { return pLine._normal.x * _vector.x + pLine._normal.y * _vector.y; }

bool Line::equals(const Line& pLine) const { return _p0.equals(pLine._p0) && _p1.equals(pLine._p1); }

std::string Line::ToString() const {
    auto f = [](float v) { return HelperFunctions::floatToString(v); };
    return "[Line] {  (" + f(_p0.x) + ", " + f(_p0.y) + ", " + f(_p0.z) + ") ~> (" + f(_p1.x) + ", " + f(_p1.y) + ", " +
           f(_p1.z) + ") / Len: " + f(_length) + ") }";
}

}  // namespace QZ::Math
