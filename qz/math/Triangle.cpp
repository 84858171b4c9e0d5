/*
 * Builds a triangle from two sides that share the first vertex, tests points against its edges and
 * rotates it. The third edge is not stored; contains() derives it from the vertices.
 */
#include "qz/math/Triangle.h"

#include "qz/math/MathHelper.h"
#include "qz/utils/HelperFunctions.h"

namespace QZ::Math {

namespace {

// Cross product telling the side of the edge a to b: for a (0, 0), b (4, 0) and p (1, 1) it is 4,
// positive on the left.
float sign(const Point& p, const Point& a, const Point& b) {
    return (p.x - b.x) * (a.y - b.y) - (a.x - b.x) * (p.y - b.y);
}

}  // namespace

Triangle::Triangle(float pX1, float pY1, float pX2, float pY2, float pX3, float pY3)
    : _side1(pX1, pY1, pX2, pY2), _side2(pX1, pY1, pX3, pY3) {}

bool Triangle::contains(const Point& pPos) const {
    const Point v1 = vertex1(), v2 = vertex2(), v3 = vertex3();
    const float d1 = sign(pPos, v1, v2), d2 = sign(pPos, v2, v3), d3 = sign(pPos, v3, v1);
    const bool allNegative = d1 < 0 && d2 < 0 && d3 < 0;
    const bool noneNegative = d1 >= 0 && d2 >= 0 && d3 >= 0;
    return allNegative || noneNegative;
}

Triangle& Triangle::rotate(float pAngle) {
    _side1.rotate(pAngle);
    _side2.rotate(pAngle);
    // Wraps the running total: 170 plus 30 becomes −160.
    angle = MathHelper::normalizeAngle(angle + pAngle);
    return *this;
}

std::string Triangle::ToString() const {
    auto f = [](float v) { return HelperFunctions::floatToString(v); };
    const Point v1 = vertex1(), v2 = vertex2(), v3 = vertex3();
    return "[Triangle] { (" + f(v1.x) + ", " + f(v1.y) + ") (" + f(v2.x) + ", " + f(v2.y) + ") (" + f(v3.x) + ", " +
           f(v3.y) + ") angle: " + f(angle) + " }";
}

}  // namespace QZ::Math
