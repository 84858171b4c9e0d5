#pragma once
// An axis-aligned box: position (x, y, z) of its minimum corner and its size. y grows towards
// bottom. A flat box (depth 0) is a rectangle in its plane.
#include "qz/math/Point.h"

namespace QZ::Math {

class Rect {
public:
    Rect() = default;
    Rect(float pX, float pY, float pWidth, float pHeight) { to(pX, pY, pWidth, pHeight); }
    Rect(float pX, float pY, float pZ, float pWidth, float pHeight, float pDepth) {
        to(pX, pY, pZ, pWidth, pHeight, pDepth);
    }

    float x = 0, y = 0, z = 0;
    float width = 0, height = 0, depth = 0;

    Rect& to(float pX, float pY, float pWidth, float pHeight) { return to(pX, pY, 0, pWidth, pHeight, 0); }
    Rect& to(float pX, float pY, float pZ, float pWidth, float pHeight, float pDepth);
    Rect& toPos(float pX, float pY) { return toPos(pX, pY, z); }
    Rect& toPos(float pX, float pY, float pZ);
    Rect& toSize(float pWidth, float pHeight) { return toSize(pWidth, pHeight, depth); }
    Rect& toSize(float pWidth, float pHeight, float pDepth);

    // Writing any edge or centre moves the box and keeps its size.
    float left() const { return x; }
    void left(float v) { x = v; }
    float top() const { return y; }
    void top(float v) { y = v; }
    float front() const { return z; }
    void front(float v) { z = v; }
    float right() const { return x + width; }
    void right(float v) { x = v - width; }
    float bottom() const { return y + height; }
    void bottom(float v) { y = v - height; }
    float back() const { return z + depth; }
    void back(float v) { z = v - depth; }
    float centerX() const { return x + width / 2; }
    void centerX(float v) { x = v - width / 2; }
    float centerY() const { return y + height / 2; }
    void centerY(float v) { y = v - height / 2; }
    float centerZ() const { return z + depth / 2; }
    void centerZ(float v) { z = v - depth / 2; }

    // Inclusive on all three axes.
    bool contains(const Point& pPoint) const { return contains(pPoint.x, pPoint.y, pPoint.z); }
    bool contains(float pX, float pY, float pZ = 0.0f) const;
    // Strict overlap on every axis. Two flat boxes in the same plane are tested in x and y only
    // (a strict test of their zero depths would never pass); flat boxes in different planes, or a
    // flat box against a solid one, follow the strict rule.
    bool intersects(const Rect& pRect) const;
    // The overlapping box, or an all-zero box when they do not intersect.
    Rect intersection(const Rect& pRect) const;

    bool operator==(const Rect&) const = default;
};

}  // namespace QZ::Math
