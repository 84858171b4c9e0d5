#pragma once
// The session on this machine: tracking means the back camera's feed is live. There is no
// motion sensing; the pose is whatever the host last set.
#include <functional>

#include "services/camera/ArSession.h"
#include "services/camera/CameraDevice.h"

namespace services {

class CameraArSession : public ArSession {
public:
    // The camera is looked up when the session starts, so binding a camera later still counts.
    explicit CameraArSession(std::function<CameraDevice*()> backCamera) : _backCamera(std::move(backCamera)) {}
    ~CameraArSession() override;

    void start() override;
    void stop() override;
    void update() override;
    ArSessionState state() const override { return _state; }
    ArPose cameraPose() const override { return _pose; }
    void cameraPose(const ArPose& pose) override { _pose = pose; }
    std::shared_ptr<engine::Texture> cameraImage() const override;

private:
    std::function<CameraDevice*()> _backCamera;
    CameraDevice* _camera = nullptr;
    ArSessionState _state = ArSessionState::None;
    ArPose _pose;
};

}  // namespace services
