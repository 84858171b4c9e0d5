// Points, lines, triangles, boxes and the angle helpers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "qz/math/IntPoint.h"
#include "qz/math/Line.h"
#include "qz/math/MathHelper.h"
#include "qz/math/Point.h"
#include "qz/math/Rect.h"
#include "qz/math/Triangle.h"

using namespace QZ::Math;

// Both ends of the range are kept as they are: 180 stays 180 and -180 stays -180. Beyond them
// whole turns are taken off or added, so 181 - 360 = -179 and -900 + 720 = -180.
TEST(MathHelper, NormalizeAngleAddsOrSubtractsWholeTurns) {
    struct Case {
        float in, out;
    };
    const std::array<Case, 9> cases{{
        {540, 180},
        {-540, -180},
        {180, 180},
        {-180, -180},
        {181, -179},
        {-181, 179},
        {0, 0},
        {720, 0},
        {-900, -180},
    }};
    for (const Case& c : cases) {
        EXPECT_EQ(MathHelper::normalizeAngle(c.in), c.out) << c.in;
        // The integer overload must agree with the float one for the same whole angles.
        EXPECT_EQ(MathHelper::normalizeAngle(static_cast<int>(c.in)), static_cast<int>(c.out)) << c.in;
    }
    EXPECT_FLOAT_EQ(MathHelper::normalizeAngle(370.5f), 10.5f);
    // Huge angles end too, and land in range.
    const float huge = MathHelper::normalizeAngle(1e20f);
    // At 1e20 neighbouring floats lie much further apart than 360, so taking off one turn at a
    // time would leave the value unchanged and loop for ever.
    EXPECT_GE(huge, -180.0f);
    EXPECT_LE(huge, 180.0f);
    // 2147483647 % 360 is 127. The integer form must reach it without overflowing and without
    // passing through float, which can't hold the largest int exactly.
    EXPECT_EQ(MathHelper::normalizeAngle(2147483647), MathHelper::normalizeAngle(2147483647 % 360));
}

TEST(Point, ResultsAreCleanedToThreeDecimalsWithHalvesToEven) {
    // 0.0005 × 1000 = 0.5 → 0 (even); 0.0015 → 2; 0.0025 → 2.
    EXPECT_EQ(Point(0.0005f, 0.0015f, 0.0025f).copy().x, 0.0f);
    EXPECT_FLOAT_EQ(Point(0.0005f, 0.0015f, 0.0025f).copy().y, 0.002f);
    EXPECT_FLOAT_EQ(Point(0.0005f, 0.0015f, 0.0025f).copy().z, 0.002f);
    // 2.23456 is cleaned to 2.235, and the length checked below is that of the cleaned values, not
    // of the raw sum.
    const Point sum = Point(1.23456f, 0, 0) + Point(1, 2, 2);
    EXPECT_FLOAT_EQ(sum.x, 2.235f);
    EXPECT_FLOAT_EQ(sum.length(), std::sqrt(2.235f * 2.235f + 8.0f));
    EXPECT_FLOAT_EQ((Point(1, 1, 0) * 0.3333333f).x, 0.333f);
    EXPECT_FLOAT_EQ((Point(2, 4, 0) / 3.0f).y, 1.333f);
    EXPECT_EQ(Point(1, -2, 3).reverse().vector3(), glm::vec3(-1, 2, -3));
    EXPECT_EQ(Point(1, 2, 3).add(1, 1, 1).vector3(), glm::vec3(2, 3, 4));
    EXPECT_EQ(Point(1, 2, 3).subtract(1, 1, 1).vector3(), glm::vec3(0, 1, 2));
}

TEST(Point, LengthWritesScaleAndTheCacheIgnoresDirectFieldWrites) {
    Point p(3, 4, 0);
    EXPECT_FLOAT_EQ(p.length(), 5);
    // The point is scaled by 10 / 5 = 2, which keeps its direction.
    p.length(10);
    EXPECT_FLOAT_EQ(p.x, 6);
    EXPECT_FLOAT_EQ(p.y, 8);
    p.length(0);
    EXPECT_EQ(p.vector3(), glm::vec3(0));
    Point zero;
    // A zero point has no direction to stretch, so it stays zero where a plain division by its
    // length would give NaN.
    zero.normalize(5);
    EXPECT_EQ(zero.vector3(), glm::vec3(0));

    Point q(3, 4, 0);
    q.x = 30;  // not through the class: the cached length stays
    EXPECT_FLOAT_EQ(q.length(), 5);
    // calculateLength works from the fields as they are now: 30 squared plus 4 squared is 916.
    // Code that writes x, y or z directly can't rely on length() afterwards.
    EXPECT_FLOAT_EQ(q.calculateLength(), std::sqrt(916.0f));

    Point n(0, 2, 0);
    const Point unit = n.normalizeCopy();
    EXPECT_FLOAT_EQ(unit.y, 1);
    EXPECT_FLOAT_EQ(n.y, 2) << "the copy form leaves the point as it is";
    n.normalize();
    EXPECT_FLOAT_EQ(n.length(), 1);
}

TEST(Point, AnglesRotationsAndProjections) {
    // Angles are in degrees, counter-clockwise from the positive x axis.
    EXPECT_FLOAT_EQ(Point(0, 1, 0).angle(), 90);
    EXPECT_FLOAT_EQ(Point(-1, 0, 0).angle(), 180);
    Point r(1, 0, 5);
    // rotate turns by an amount, from 0 to 90 degrees here, while rotateTo below sets the
    // direction itself, so 180 is the final angle and not a further half turn. z takes no part.
    r.rotate(90);
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6);
    EXPECT_EQ(r.z, 5);
    r.rotateTo(180);
    EXPECT_NEAR(r.x, -1, 1e-6);

    EXPECT_FLOAT_EQ(Point(1, 0, 0).getAngleBetween(Point(0, 3, 0)), 90);
    // A zero point has no direction, and the angle to it is given as 0.
    EXPECT_EQ(Point(1, 0, 0).getAngleBetween(Point()), 0);
    // Parallel directions whose rounded cosine passes 1 still give 0, not NaN.
    EXPECT_FLOAT_EQ(Point(0.1f, 0.7f, 0).getAngleBetween(Point(0.1f, 0.7f, 0)), 0);

    Point onto(3, 4, 9);
    // The dot product 30 over the squared length 100 gives 0.3, and 0.3 of (10, 0, 0) is (3, 0,
    // 0).
    onto.projectOnto(Point(10, 0, 0));
    EXPECT_EQ(onto.vector3(), glm::vec3(3, 0, 0));
    Point ontoNothing(3, 4, 0);
    // The squared length of the target is 0 here; the result is the zero point and not NaN.
    ontoNothing.projectOnto(Point());
    EXPECT_EQ(ontoNothing.vector3(), glm::vec3(0));

    // The result is (y, -x, z) of the point itself; the 9s of the argument leave no trace in it.
    EXPECT_EQ(Point(2, 3, 4).pseudoCross(Point(9, 9, 9)).vector3(), glm::vec3(3, -2, 4));
    // Only x and y count: 2 + 3 = 5. With z the result would be 405.
    EXPECT_EQ(Point(2, 3, 4).dot(Point(1, 1, 100)), 5);
    EXPECT_EQ(Point(1.5f, -2, 0).ToString(), "[Point] { x: 1.5 y: -2 z: 0 }");
}

TEST(Point, EqualityIsWithinToleranceInBothDirections) {
    EXPECT_TRUE(Point(1, 2, 3).equals(Point(1.005f, 1.995f, 3)));
    // Both orders are tested because a comparison of the signed difference, without its absolute
    // value, would accept one of them.
    EXPECT_FALSE(Point(0, 0, 0).equals(Point(100, 100, 100)));
    EXPECT_FALSE(Point(100, 100, 100).equals(Point(0, 0, 0)));
    EXPECT_TRUE(Point(1, 2, 0).equals(1, 2));
    EXPECT_FALSE(Point(1, 2, 1).equals(1, 2)) << "z is compared with 0";
    EXPECT_TRUE(Point(1, 2, 3).equals(1, 2, 3));
}

TEST(IntPoint, ExactArithmeticAndText) {
    // (3, 4) + (1, -1) is (4, 3), and taking away (-1, -1) gives (5, 4).
    const IntPoint p = IntPoint(3, 4) + IntPoint(1, -1) - IntPoint::negativeOne;
    EXPECT_TRUE(p.equals(5, 4));
    EXPECT_TRUE(IntPoint::zero.equals(IntPoint(0, 0)));
    EXPECT_EQ(IntPoint(3, 4).ToString(), "[IntPoint] { x:3 y:4 }");
    EXPECT_EQ(IntPoint(3, 4).vector3(), glm::vec3(3, 4, 0));
}

TEST(Line, DerivedValuesIncludingTheVerticalSlope) {
    Line l(1, 1, 4, 5);
    EXPECT_FLOAT_EQ(l.length(), 5);
    EXPECT_EQ(l.vector().vector3(), glm::vec3(3, 4, 0));
    EXPECT_FLOAT_EQ(l.slope(), 4.0f / 3.0f);
    // The intercept is y - slope * x at the first end: 1 - 4/3, or -1/3.
    EXPECT_FLOAT_EQ(l.yIntercept(), 1 - 4.0f / 3.0f);
    EXPECT_EQ(l.normal().vector3(), glm::vec3(4, -3, 0)) << "the perpendicular is kept";

    // A width of 0.005 still counts as vertical, while 0.02 two lines below does not. The fixed
    // slope takes the place of a division by nearly zero.
    EXPECT_EQ(Line(2, 0, 2.005f, 10).slope(), Line::VERTICAL_SLOPE);
    // The vertical slope has no sign: a line going down gets the same positive 100000.
    EXPECT_EQ(Line(2, 0, 2, -10).slope(), 100000.0f);
    EXPECT_NE(Line(2, 0, 2.02f, 10).slope(), Line::VERTICAL_SLOPE);
    EXPECT_FLOAT_EQ(Line(0, 0, 1, 1).length(), 1.414f) << "three decimals";
}

TEST(Line, MovingAndReshaping) {
    Line l(0, 0, 3, 4);
    // The first end stays and the second moves: (3, 4) doubled is (6, 8).
    l.length(10);
    EXPECT_FLOAT_EQ(l.p1().x, 6);
    EXPECT_FLOAT_EQ(l.p1().y, 8);
    Line point(1, 1, 1, 1);
    // A line of no length gives no direction to grow in.
    point.length(5);
    EXPECT_EQ(point.p1().vector3(), glm::vec3(1, 1, 0)) << "a zero-length line keeps its ends";

    EXPECT_EQ(Line(0, 0, 3, 4).center().vector3(), glm::vec3(1.5f, 2, 0));
    EXPECT_FLOAT_EQ(Line(0, 0, 1, 1).getPointAtT(1.0f / 3.0f).x, 0.333f);

    Line f(0, 0, 3, 4);
    f.flip();
    EXPECT_EQ(f.p0().vector3(), glm::vec3(3, 4, 0));
    EXPECT_EQ(f.vector().vector3(), glm::vec3(-3, -4, 0));

    Line r(1, 1, 3, 1);
    // The line turns about its first end: the offset (2, 0) becomes (0, 2), which puts the second
    // end at (1, 3). rotateTo(180) then points the offset to (-2, 0), giving (-1, 1).
    r.rotate(90);
    EXPECT_NEAR(r.p1().x, 1, 1e-5);
    EXPECT_NEAR(r.p1().y, 3, 1e-5);
    r.rotateTo(180);
    EXPECT_NEAR(r.p1().x, -1, 1e-5);
    EXPECT_NEAR(r.p1().y, 1, 1e-5);

    Line s(0, 0, 10, 0);
    // A positive amount moves either end outwards, so 10 grows by 2 and by 3 to 15.
    s.shiftOrigin(2);
    s.shiftEnd(3);
    EXPECT_FLOAT_EQ(s.p0().x, -2);
    EXPECT_FLOAT_EQ(s.p1().x, 13);
    EXPECT_FLOAT_EQ(s.length(), 15);
}

TEST(Line, SegmentAndDotTests) {
    Line diagonal(0, 0, 10, 10);
    EXPECT_TRUE(diagonal.testPointSegmentIntercept(Point(5, 5, 0)));
    EXPECT_TRUE(diagonal.testPointSegmentIntercept(Point(10, 10, 0)));
    // Along x the point lies at 11 / 10 = 1.1, past the end, so it fails even though 5 / 10 along
    // y is in range.
    EXPECT_FALSE(diagonal.testPointSegmentIntercept(Point(11, 5, 0)));
    // A horizontal line has no extent in y: that parameter counts as 0.
    EXPECT_TRUE(Line(0, 3, 10, 3).testPointSegmentIntercept(Point(4, 99, 0)));

    auto log = engine::CaptureLogSink::attach();
    // The second argument logs the two parameters: 5 / 10 = 0.5 and 2.5 / 10 = 0.25.
    diagonal.testPointSegmentIntercept(Point(5, 2.5f, 0), true);
    EXPECT_TRUE(log->contains("tx: 0.5 ty: 0.25"));

    const Line up(0, 0, 0, 5);
    // The direction (1, 0) dotted with that normal gives 5. Reversing the line gives -5, so the
    // sign tells which way it runs relative to the other.
    EXPECT_FLOAT_EQ(Line(0, 0, 1, 0).testLineDot(up), 5) << "up's normal is (5, 0)";
    EXPECT_FLOAT_EQ(Line(0, 0, -1, 0).testLineDot(up), -5);
    EXPECT_TRUE(Line(0, 0, 1, 1).equals(Line(0.005f, 0, 1, 1.005f)));
    EXPECT_FALSE(Line(0, 0, 1, 1).equals(Line(0, 0, 5, 5)));
    EXPECT_EQ(Line(0, 0, 3, 4).ToString(), "[Line] {  (0, 0, 0) ~> (3, 4, 0) / Len: 5) }");
}

// The same three corners are tested in both vertex orders, since the answer for a point on an edge
// depends on the order: (5, 0) is outside the first triangle and inside the second. Points clearly
// inside or outside give the same answer either way.
TEST(Triangle, EdgePointsCountOnlyWhenTheOtherSignsAreNotNegative) {
    struct Case {
        Point p;
        bool inside;
    };
    // Clockwise vertices: the edge signs of interior points are all negative, so a point on an
    // edge (one sign 0, two negative) is outside.
    const Triangle cw(0, 0, 0, 10, 10, 0);
    const std::array<Case, 5> cwCases{{
        {Point(2, 2, 0), true},
        {Point(5, 0, 0), false},
        {Point(0, 5, 0), false},
        {Point(20, 20, 0), false},
        {Point(-1, 1, 0), false},
    }};
    for (const Case& c : cwCases) EXPECT_EQ(cw.contains(c.p), c.inside) << c.p.ToString();

    // Counter-clockwise vertices: interior signs are positive, and an edge point (0, +, +) is inside.
    const Triangle ccw(0, 0, 10, 0, 0, 10);
    // The corner (0, 0) lies on two edges, so two of its signs are 0 and it still counts as
    // inside. (6, 6) lies beyond the slanted edge, where x + y is 10.
    const std::array<Case, 5> ccwCases{{
        {Point(2, 2, 0), true},
        {Point(5, 0, 0), true},
        {Point(0, 5, 0), true},
        {Point(0, 0, 0), true},
        {Point(6, 6, 0), false},
    }};
    for (const Case& c : ccwCases) EXPECT_EQ(ccw.contains(c.p), c.inside) << c.p.ToString();
}

TEST(Triangle, RotationTurnsAboutTheFirstVertexAndAccumulatesTheAngle) {
    Triangle t(1, 1, 3, 1, 1, 2);
    // Seen from the first vertex, (2, 0) turns into (0, 2) and (0, 1) into (-1, 0), which puts the
    // others at (1, 3) and (0, 1).
    t.rotate(90);
    EXPECT_NEAR(t.vertex2().x, 1, 1e-5);
    EXPECT_NEAR(t.vertex2().y, 3, 1e-5);
    EXPECT_NEAR(t.vertex3().x, 0, 1e-5);
    EXPECT_NEAR(t.vertex3().y, 1, 1e-5);
    EXPECT_EQ(t.vertex1().vector3(), glm::vec3(1, 1, 0));
    // 90 + 100 = 190, which is stored as 190 - 360 = -170.
    t.rotate(100);
    EXPECT_FLOAT_EQ(t.angle, -170);
}

TEST(Rect, EdgesContainmentAndIntersection) {
    Rect r(10, 20, 30, 40);
    EXPECT_EQ(r.right(), 40);
    EXPECT_EQ(r.bottom(), 60);
    EXPECT_EQ(r.centerX(), 25);
    // The left edge follows the right one: 100 - 30 = 70. Setting the centre below works the same
    // way, with 0 - 40 / 2 = -20 for the top.
    r.right(100);
    EXPECT_EQ(r.left(), 70);
    EXPECT_EQ(r.width, 30) << "writing an edge keeps the size";
    r.centerY(0);
    EXPECT_EQ(r.top(), -20);

    // With six values the order is x, y, z and then the three sizes.
    const Rect box(0, 0, 0, 10, 10, 10);
    EXPECT_TRUE(box.contains(10, 10, 10)) << "inclusive";
    EXPECT_TRUE(box.contains(Point(0, 5, 0)));
    EXPECT_FALSE(box.contains(10.01f, 5, 5));

    struct Case {
        Rect other;
        bool intersects;
        Rect overlap;
    };
    // The overlap runs from the larger start to the smaller end: from 5 to 10 on each axis in the
    // first case. The third case overlaps in x and y but starts at z 20, beyond the box's end at
    // 10. Without an overlap the result is the default rectangle.
    const std::array<Case, 4> cases{{
        {Rect(5, 5, 5, 10, 10, 10), true, Rect(5, 5, 5, 5, 5, 5)},
        {Rect(10, 0, 0, 5, 5, 5), false, Rect()},  // touching faces: not a strict overlap
        {Rect(2, 2, 20, 2, 2, 2), false, Rect()},
        {Rect(-5, -5, -5, 30, 30, 30), true, box},
    }};
    for (const Case& c : cases) {
        EXPECT_EQ(box.intersects(c.other), c.intersects);
        EXPECT_EQ(box.intersection(c.other), c.overlap);
    }

    // Flat rectangles in one plane overlap in x and y; in different planes, or against a solid
    // box at their plane, the strict rule holds.
    const Rect a(0, 0, 10, 10), b(5, 5, 10, 10);
    EXPECT_TRUE(a.intersects(b));
    EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
    EXPECT_FALSE(a.intersects(Rect(10, 0, 5, 5)));
    // The first rectangle lies at z 0 and this one at z 1. Both have no depth, so they share no
    // plane although they overlap in x and y.
    EXPECT_FALSE(a.intersects(Rect(5, 5, 1, 10, 10, 0)));
}

TEST(MathHelper, DistancesAnglesAndCleaning) {
    // Only x and y are measured; the 100 in z is left out.
    EXPECT_FLOAT_EQ(MathHelper::distBetweenPoints(Point(0, 0, 0), Point(3, 4, 100)), 5);
    EXPECT_FLOAT_EQ(MathHelper::distBetweenPoints(glm::vec2(1, 1), glm::vec2(4, 5)), 5);
    EXPECT_EQ(MathHelper::manhattanDistance(0, 0, -3, 4), 7);
    // The parts are added before the result becomes an integer: 3.2 gives 3, where rounding each
    // 1.6 first would give 4. The Point form further down keeps the 3.2.
    EXPECT_EQ(MathHelper::manhattanDistance(0.0f, 0.0f, 1.6f, 1.6f), 3);
    EXPECT_EQ(MathHelper::manhattanDistance(IntPoint(1, 1), IntPoint(-1, 4)), 5);
    EXPECT_FLOAT_EQ(MathHelper::manhattanDistance(Point(0, 0, 0), Point(1.6f, 1.6f, 0)), 3.2f);

    EXPECT_FLOAT_EQ(MathHelper::cleanFloat(3.14159f, 100), 3.14f);
    // The second argument is the scale, 100 for two decimals. -314.159 goes down to -315, so
    // negative values move away from zero, unlike the nearest-value rounding that Point uses.
    EXPECT_FLOAT_EQ(MathHelper::cleanFloat(-3.14159f, 100), -3.15f);

    // The angle is that of the first point seen from the second: (0, 1) lies straight above (0,
    // 0). In the next check the first point lies to the left of the second, hence 180.
    EXPECT_FLOAT_EQ(MathHelper::angleBetweenPoints(glm::vec2(0, 1), glm::vec2(0, 0)), 90);
    EXPECT_FLOAT_EQ(MathHelper::angleBetweenPoints(Point(0, 0, 0), Point(1, 0, 0)), 180);
    EXPECT_FLOAT_EQ(MathHelper::getAngleFromVector(glm::vec3(1, 1, 7)), 45);

    // The offset from the pivot is (1, 0); a quarter turn about z makes it (0, 1), and adding the
    // pivot back gives (1, 2).
    const glm::vec3 turned = MathHelper::rotateAround(glm::vec3(2, 1, 0), glm::vec3(1, 1, 0),
                                                      glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    EXPECT_NEAR(turned.x, 1, 1e-5);
    EXPECT_NEAR(turned.y, 2, 1e-5);
}

TEST(MathHelper, ProgressAndDistanceUseTheOrdinaryProjection) {
    const Line l(0, 0, 10, 0);
    EXPECT_FLOAT_EQ(MathHelper::pointProgress(Point(5, 3, 0), l), 0.5f);
    // Progress is not limited to the segment: 200 / 100 = 2 means twice the line's length from its
    // start.
    EXPECT_FLOAT_EQ(MathHelper::pointProgress(Point(20, -1, 0), l), 2.0f);
    EXPECT_FLOAT_EQ(MathHelper::pointToLineDistance(Point(5, 3, 0), l), 3);
    EXPECT_FLOAT_EQ(MathHelper::pointToLineDistance(Point(15, -4, 0), l), 4);
    // The two sides are treated differently: past the end the distance is still measured to the
    // extended line, as with (15, -4) above, but behind the start it is infinite.
    EXPECT_EQ(MathHelper::pointToLineDistance(Point(-1, 0, 0), l), std::numeric_limits<float>::infinity());
    // A line of no length would mean dividing by 0, so its progress is given as 0.
    EXPECT_EQ(MathHelper::pointProgress(Point(1, 1, 0), Line(2, 2, 2, 2)), 0);
}

TEST(MathHelper, AngleToFaceMappingCoversEveryFace) {
    struct Case {
        float angle;
        int face;
    };
    // Four faces: 90° sectors, face 1 centred straight down, numbered counter-clockwise.
    const std::array<Case, 8> cases{{
        {-90, 1},
        {-50, 1},
        {-40, 2},
        {0, 2},
        {90, 3},
        {179, 4},
        {-179, 4},
        {-136, 4},
    }};
    // Face 1 covers -135 to -45, so -50 falls in it and -40 in face 2. Face 4 spans the jump from
    // 180 to -180, which is why 179, -179 and -136 all belong to it.
    for (const Case& c : cases) EXPECT_EQ(MathHelper::angleToFaceMapping(c.angle, 4), c.face) << c.angle;
    // 270 and -90 are the same direction, so angles outside the half-turn range are accepted too.
    EXPECT_EQ(MathHelper::angleToFaceMapping(270, 4), 1);
    EXPECT_EQ(MathHelper::angleToFaceMapping(-135, 4), 1) << "the upper boundary of the last face belongs to face 1";
    EXPECT_EQ(MathHelper::angleToFaceMapping(45, 1), 1);
    // With no faces there is no sector size to divide by, and the answer is 1.
    EXPECT_EQ(MathHelper::angleToFaceMapping(45, 0), 1);
}
