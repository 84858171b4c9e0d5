/*
 * Places boxes and tests them for containment and overlap. intersects() checks each axis as an
 * interval, and intersection() relies on its answer before it computes any edges.
 */
#include "qz/math/Rect.h"

#include <algorithm>

namespace QZ::Math {

namespace {

// Boxes that only touch do not overlap: for 0..10 and 10..20 the test 10 < 10 fails.
bool strictOverlap(float pMinA, float pMaxA, float pMinB, float pMaxB) { return pMinA < pMaxB && pMinB < pMaxA; }

// Exact comparison, so the planes must have identical z values.
bool bothFlatInOnePlane(const Rect& a, const Rect& b) { return a.depth == 0 && b.depth == 0 && a.z == b.z; }

}  // namespace

Rect& Rect::to(float pX, float pY, float pZ, float pWidth, float pHeight, float pDepth) {
    x = pX;
    y = pY;
    z = pZ;
    width = pWidth;
    height = pHeight;
    depth = pDepth;
    return *this;
}

Rect& Rect::toPos(float pX, float pY, float pZ) {
    x = pX;
    y = pY;
    z = pZ;
    return *this;
}

Rect& Rect::toSize(float pWidth, float pHeight, float pDepth) {
    width = pWidth;
    height = pHeight;
    depth = pDepth;
    return *this;
}

bool Rect::contains(float pX, float pY, float pZ) const {
    return pX >= left() && pX <= right() && pY >= top() && pY <= bottom() && pZ >= front() && pZ <= back();
}

bool Rect::intersects(const Rect& pRect) const {
    const bool inX = strictOverlap(left(), right(), pRect.left(), pRect.right());
    const bool inY = strictOverlap(top(), bottom(), pRect.top(), pRect.bottom());
    if (!inX || !inY) return false;
    if (bothFlatInOnePlane(*this, pRect)) return true;
    return strictOverlap(front(), back(), pRect.front(), pRect.back());
}

Rect Rect::intersection(const Rect& pRect) const {
    // Without this early return, separated boxes would produce negative sizes.
    if (!intersects(pRect)) return Rect();
    // The larger minimum and smaller maximum bound the overlap: x ranges 0..10 and 6..16 give x 6
    // and width 4.
    const float minX = std::max(left(), pRect.left()), maxX = std::min(right(), pRect.right());
    const float minY = std::max(top(), pRect.top()), maxY = std::min(bottom(), pRect.bottom());
    const float minZ = std::max(front(), pRect.front()), maxZ = std::min(back(), pRect.back());
    return Rect(minX, minY, minZ, maxX - minX, maxY - minY, maxZ - minZ);
}

}  // namespace QZ::Math
