#pragma once
// A device without AR: a started session is NotSupported, there is no camera image, and the pose
// is only what was last set.
#include "services/camera/ArSession.h"

namespace services {

class NoArSession : public ArSession {
public:
    void start() override { _state = ArSessionState::NotSupported; }
    void stop() override { _state = ArSessionState::None; }
    void update() override {}
    ArSessionState state() const override { return _state; }
    ArPose cameraPose() const override { return _pose; }
    void cameraPose(const ArPose& pose) override { _pose = pose; }
    std::shared_ptr<engine::Texture> cameraImage() const override { return nullptr; }

private:
    ArSessionState _state = ArSessionState::None;
    ArPose _pose;
};

}  // namespace services
