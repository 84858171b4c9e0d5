#pragma once
// Moving the phone without a phone: held directions walk the AR camera (level, along where it
// looks), drags turn it. The desktop window drives it from the keyboard and mouse.
#include "services/camera/ArSession.h"

namespace services {

class PhoneMotion {
public:
    static constexpr float WALK_SPEED = 1.5f;  // units (metres) per second
    static constexpr float DEGREES_PER_PIXEL = 0.25f;
    static constexpr float MAX_PITCH = 85.0f;  // never quite straight up or down

    // Held directions.
    bool forward = false, back = false, left = false, right = false, down = false, up = false;

    // A drag of (dx, dy) pixels, y down as on a screen: right turns right, down looks down.
    void turn(float dxPixels, float dyPixels);
    // Takes the heading and tilt of a pose, so turning goes on from where the phone points.
    void adopt(const ArPose& pose);
    bool anyHeld() const { return forward || back || left || right || down || up; }

    float yaw() const { return _yaw; }
    float pitch() const { return _pitch; }
    glm::quat rotation() const;

    // The pose after dt seconds with the held directions, turned as the drags say.
    ArPose step(const ArPose& current, float dt) const;

private:
    float _yaw = 0, _pitch = 0;
};

}  // namespace services
