#pragma once
// Angle and distance helpers. Angles are degrees, atan2(y, x): 0 along +x, counter-clockwise
// positive. Single precision throughout.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "qz/math/IntPoint.h"
#include "qz/math/Line.h"
#include "qz/math/Point.h"

namespace QZ::Math {

class MathHelper {
public:
    MathHelper() = delete;

    // Distance in the x-y plane.
    static float distBetweenPoints(const Point& p0, const Point& p1);
    static float distBetweenPoints(const glm::vec2& p0, const glm::vec2& p1);

    // Adds 360 while below −180 and subtracts 360 while above 180: 540 gives 180, −540 gives −180.
    static float normalizeAngle(float pAngle);
    static int normalizeAngle(int pAngle);

    // pPivot + pAngle applied to pPoint − pPivot.
    static glm::vec3 rotateAround(const glm::vec3& pPoint, const glm::vec3& pPivot, const glm::quat& pAngle);

    // floor(pNumber × pDecimals) / pDecimals, pDecimals a multiplier such as 100.
    static float cleanFloat(float pNumber, float pDecimals);

    // The angle of p0 − p1.
    static float angleBetweenPoints(const glm::vec2& p0, const glm::vec2& p1);
    static float angleBetweenPoints(const Point& p0, const Point& p1);
    static float getAngleFromVector(const glm::vec2& pVector);
    static float getAngleFromVector(const glm::vec3& pVector);

    // |dx| + |dy|. The float-coordinate form floors the sum.
    static int manhattanDistance(int pX0, int pY0, int pX1, int pY1);
    static int manhattanDistance(float pX0, float pY0, float pX1, float pY1);
    static int manhattanDistance(const IntPoint& p0, const IntPoint& p1);
    static float manhattanDistance(const Point& p0, const Point& p1);

    // How far along the line the point's projection lies: 0 at p0, 1 at p1 (beyond either end
    // outside 0..1); 0 for a zero-length line.
    static float pointProgress(const Point& pPoint, const Line& pLine);
    // The point's distance from the line through the segment, for points whose projection lies at
    // or ahead of p0; +infinity for points behind p0.
    static float pointToLineDistance(const Point& pPoint, const Line& pLine);

    // Which of pFaces equal sectors around the circle the angle falls in, face 1 centred on −90°
    // (straight down) and the faces numbered counter-clockwise. The angle is taken modulo 360.
    static int angleToFaceMapping(float pAngle, int pFaces);
};

}  // namespace QZ::Math
