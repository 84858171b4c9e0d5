/*
 * Stateless helpers for distances, angles in degrees and measures of a point against a line.
 * pointProgress and pointToLineDistance both rest on project, which measures in the x-y plane how
 * far along the line's direction a point lies.
 */
#include "qz/math/MathHelper.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "qz/math/Clean.h"

namespace QZ::Math {

namespace {

// Beyond this the one-turn-at-a-time loop would take long or, once 360 is below the float's
// resolution, never end; an exact remainder gives the same result.
constexpr float kLoopLimit = 36000.0f;

struct Projection {
    float along = 0;  // d · n
    float dx = 0, dy = 0;
    float nx = 0, ny = 0;
    float lineLength = 0;
};

// For the line (0, 0) to (10, 0) and the point (4, 3), n is (1, 0) and along is 4. A zero-length
// line leaves n and along at zero but still fills dx and dy, so callers must test lineLength
// before dividing.
Projection project(const Point& pPoint, const Line& pLine) {
    Projection p;
    p.dx = pPoint.x - pLine.p0().x;
    p.dy = pPoint.y - pLine.p0().y;
    const Point& v = pLine.vector();
    p.lineLength = std::sqrt(v.x * v.x + v.y * v.y);
    if (p.lineLength == 0.0f) return p;
    p.nx = v.x / p.lineLength;
    p.ny = v.y / p.lineLength;
    p.along = p.dx * p.nx + p.dy * p.ny;
    return p;
}

}  // namespace

float MathHelper::distBetweenPoints(const Point& p0, const Point& p1) {
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    return std::sqrt(dx * dx + dy * dy);
}

float MathHelper::distBetweenPoints(const glm::vec2& p0, const glm::vec2& p1) {
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    return std::sqrt(dx * dx + dy * dy);
}

float MathHelper::normalizeAngle(float pAngle) {
    // Adding or subtracting 360 never changes an infinity, so the loops below would not end.
    if (!std::isfinite(pAngle)) return pAngle;
    // fmod keeps the sign, so the range rule is unchanged. Both -180 and 180 stay as they are; 540
    // becomes 180.
    if (std::fabs(pAngle) > kLoopLimit) pAngle = std::fmod(pAngle, 360.0f);
    while (pAngle < -180.0f) pAngle += 360.0f;
    while (pAngle > 180.0f) pAngle -= 360.0f;
    return pAngle;
}

int MathHelper::normalizeAngle(int pAngle) {
    // The remainder keeps the sign, so the two corrections below give what adding or subtracting
    // whole turns one at a time gives.
    int a = pAngle % 360;
    // The remainder lies within -359 to 359, so one correction is enough: 270 becomes -90.
    if (a < -180) a += 360;
    if (a > 180) a -= 360;
    return a;
}

glm::vec3 MathHelper::rotateAround(const glm::vec3& pPoint, const glm::vec3& pPivot, const glm::quat& pAngle) {
    return pPivot + pAngle * (pPoint - pPivot);
}

// pDecimals is a factor, not a number of digits, and must not be zero: 1.239 with 100 gives 1.23.
// Flooring goes downwards for negatives too, so -1.231 gives -1.24.
float MathHelper::cleanFloat(float pNumber, float pDecimals) { return std::floor(pNumber * pDecimals) / pDecimals; }

// The direction runs from p1 to p0, so swapping the points turns the result by half a circle.
float MathHelper::angleBetweenPoints(const glm::vec2& p0, const glm::vec2& p1) { return getAngleFromVector(p0 - p1); }

float MathHelper::angleBetweenPoints(const Point& p0, const Point& p1) {
    return getAngleFromVector(glm::vec2(p0.x - p1.x, p0.y - p1.y));
}

float MathHelper::getAngleFromVector(const glm::vec2& pVector) { return std::atan2(pVector.y, pVector.x) * RAD_TO_DEG; }

float MathHelper::getAngleFromVector(const glm::vec3& pVector) { return std::atan2(pVector.y, pVector.x) * RAD_TO_DEG; }

int MathHelper::manhattanDistance(int pX0, int pY0, int pX1, int pY1) {
    return std::abs(pX1 - pX0) + std::abs(pY1 - pY0);
}

int MathHelper::manhattanDistance(float pX0, float pY0, float pX1, float pY1) {
    // Floored after adding: distances of 0.6 and 0.6 give 1, where flooring each would give 0.
    return static_cast<int>(std::floor(std::fabs(pX1 - pX0) + std::fabs(pY1 - pY0)));
}

int MathHelper::manhattanDistance(const IntPoint& p0, const IntPoint& p1) {
    return manhattanDistance(p0.x, p0.y, p1.x, p1.y);
}

float MathHelper::manhattanDistance(const Point& p0, const Point& p1) {
    return std::fabs(p1.x - p0.x) + std::fabs(p1.y - p0.y);
}

float MathHelper::pointProgress(const Point& pPoint, const Line& pLine) {
    const Projection p = project(pPoint, pLine);
    // Not clamped: 0.4 means four tenths of the way from p0 to p1, a negative value lies behind p0
    // and one above 1 past p1.
    return p.lineLength == 0.0f ? 0.0f : p.along / p.lineLength;
}

float MathHelper::pointToLineDistance(const Point& pPoint, const Line& pLine) {
    const Projection p = project(pPoint, pLine);
    if (p.lineLength == 0.0f) return std::sqrt(p.dx * p.dx + p.dy * p.dy);
    // A point behind p0 counts as infinitely far, while one past p1 is measured to the extended
    // line: for (0, 0) to (10, 0), the point (14, 3) gives 3.
    if (p.along < 0.0f) return std::numeric_limits<float>::infinity();
    const float ox = p.dx - p.nx * p.along, oy = p.dy - p.ny * p.along;
    return std::sqrt(ox * ox + oy * oy);
}

int MathHelper::angleToFaceMapping(float pAngle, int pFaces) {
    if (pFaces <= 1 || !std::isfinite(pAngle)) return 1;
    // The shift centres face 1 on -90 degrees. With 4 faces the sector is 90 and the half 45, so
    // an angle of 0 becomes 90, falls below 135 and gives face 2; 180 becomes 270 and gives face
    // 4.
    float angle = std::fmod(pAngle + 90.0f, 360.0f);
    if (angle < 0.0f) angle += 360.0f;
    const int sector = 360 / pFaces;
    const int half = sector / 2;
    if (angle < static_cast<float>(half) || angle > static_cast<float>(360 - half)) return 1;
    for (int i = 1; i < pFaces; ++i)
        if (angle < static_cast<float>(half + sector * i)) return i + 1;
    // Reached when the whole-number sectors leave a gap before face 1: with 7 faces the last one
    // ends at 25 + 51 * 6 = 331, and 334 lands here.
    return 1;
}

}  // namespace QZ::Math
