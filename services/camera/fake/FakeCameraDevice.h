#pragma once
// A camera that tests feed by hand: each pushFrame is a new picture, delivered at the next
// main-thread drain like a real camera's (a photo asked for is the next picture pushed);
// stall() makes the feed stop counting as live until the next picture.
#include <vector>

#include "services/camera/CameraDevice.h"

namespace services {

class FakeCameraDevice : public CameraDevice {
public:
    explicit FakeCameraDevice(CameraFacing facing = CameraFacing::BACK, bool available = true)
        : _facing(facing), _available(available) {}
    ~FakeCameraDevice() override { *_alive = false; }

    // Script.
    void pushFrame(const engine::Texture& picture);
    void pushFrame(int width, int height, engine::Color32 color);
    void stall() { _stalled = true; }
    // The camera goes away (or comes back) for good, as a camera the user refused does.
    void available(bool available) { _available = available; }

    // Observations.
    int startCount = 0;
    int stopCount = 0;
    int captureRequests = 0;

    CameraFacing facing() const override { return _facing; }
    bool isAvailable() const override { return _available; }
    void startPreview(TextureCallback onPreview) override;
    void stopPreview() override;
    bool isPlaying() const override { return _playing; }
    std::shared_ptr<engine::Texture> previewTexture() const override { return _texture; }
    long frameCount() const override { return _frameCount; }
    bool isLive() const override { return _playing && _framesSinceStart > 0 && !_stalled; }
    void capturePhoto(TextureCallback onPhoto) override;

private:
    void deliver(std::vector<uint8_t> pixels, int width, int height);

    CameraFacing _facing;
    bool _available;
    bool _playing = false;
    bool _stalled = false;
    long _frameCount = 0, _framesSinceStart = 0;
    std::shared_ptr<engine::Texture> _texture;
    TextureCallback _previewCallback;
    std::vector<TextureCallback> _captures;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace services
