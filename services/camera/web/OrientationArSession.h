#pragma once
// The AR session in a browser on a phone: the camera's rotation follows the device's orientation
// (three degrees of freedom; the position stays where it is, the origin unless a host moves it),
// the heading measured from where the phone pointed at its first reading, so that the space the
// photos were placed in turns with the phone. Everything else is the session it wraps. Until a
// reading comes (a desktop browser sends none) and between readings, the pose is whatever was set
// last, so a host or a scripted session still moves the camera. iOS gives the readings only once
// the user allowed them, which the page asks on the first tap.
#include <memory>

#include "services/camera/ArSession.h"

namespace services {

class OrientationArSession : public ArSession {
public:
    explicit OrientationArSession(std::shared_ptr<ArSession> inner);
    ~OrientationArSession() override;
    OrientationArSession(const OrientationArSession&) = delete;
    OrientationArSession& operator=(const OrientationArSession&) = delete;

    void start() override { _inner->start(); }
    void stop() override { _inner->stop(); }
    // Takes the newest reading, when one came since the last frame.
    void update() override;
    ArSessionState state() const override { return _inner->state(); }
    ArPose cameraPose() const override { return _inner->cameraPose(); }
    void cameraPose(const ArPose& pose) override { _inner->cameraPose(pose); }
    std::shared_ptr<engine::Texture> cameraImage() const override { return _inner->cameraImage(); }

    // From the page: a reading in degrees, and the screen's angle.
    void reading(float alpha, float beta, float gamma, float screenAngle);

private:
    std::shared_ptr<ArSession> _inner;
    glm::quat _rotation{1, 0, 0, 0};
    float _startHeading = 0;
    bool _haveStart = false;
    bool _fresh = false;
};

}  // namespace services
