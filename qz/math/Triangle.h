#pragma once
// A triangle in the x-y plane as two sides from its first vertex, with the rotation it has
// accumulated (degrees, kept in [−180, 180]).
#include <string>

#include "qz/math/Line.h"
#include "qz/math/Point.h"

namespace QZ::Math {

class Triangle {
public:
    Triangle(float pX1, float pY1, float pX2, float pY2, float pX3, float pY3);

    float angle = 0;

    Point vertex1() const { return _side1.p0(); }
    Point vertex2() const { return _side1.p1(); }
    Point vertex3() const { return _side2.p1(); }
    const Line& side1() const { return _side1; }
    const Line& side2() const { return _side2; }

    // The signs of the point against the three edges (v1, v2), (v2, v3), (v3, v1): inside when all
    // three are negative or none is. A point on an edge (sign 0) is inside only when the other
    // two are not negative either, so edge points count only for counter-clockwise vertices
    // (whose interior signs are positive).
    bool contains(const Point& pPos) const;
    // Turns both sides about vertex 1.
    Triangle& rotate(float pAngle);

    std::string ToString() const;

private:
    Line _side1;
    Line _side2;
};

}  // namespace QZ::Math
