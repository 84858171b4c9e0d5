#pragma once
// An AR session that tests set by hand: the state is whatever they say (update() leaves it), and
// start/stop are counted. A started session reports Initializing until told otherwise.
#include "services/camera/ArSession.h"

namespace services {

class FakeArSession : public ArSession {
public:
    // Script.
    void setState(ArSessionState state) { _state = state; }
    void setCameraImage(std::shared_ptr<engine::Texture> image) { _image = std::move(image); }
    void setCameraShownBehind(bool shown) { _shownBehind = shown; }
    void setFieldOfView(float degrees) { _fieldOfView = degrees; }

    // Observations.
    int startCount = 0;
    int stopCount = 0;
    int updateCount = 0;

    void start() override;
    void stop() override;
    void update() override { ++updateCount; }
    ArSessionState state() const override { return _state; }
    ArPose cameraPose() const override { return _pose; }
    void cameraPose(const ArPose& pose) override { _pose = pose; }
    std::shared_ptr<engine::Texture> cameraImage() const override { return _image; }
    bool cameraShownBehind() const override { return _shownBehind; }
    float fieldOfView() const override { return _fieldOfView; }

private:
    ArSessionState _state = ArSessionState::None;
    ArPose _pose;
    std::shared_ptr<engine::Texture> _image;
    bool _shownBehind = false;
    float _fieldOfView = 0;
};

}  // namespace services
