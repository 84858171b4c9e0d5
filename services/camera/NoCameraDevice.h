#pragma once
// A device without this camera: never available, no preview, and a photo request that is
// logged and answered with nothing (as a camera that cannot deliver a frame answers).
#include "services/camera/CameraDevice.h"

namespace services {

class NoCameraDevice : public CameraDevice {
public:
    explicit NoCameraDevice(CameraFacing facing) : _facing(facing) {}

    CameraFacing facing() const override { return _facing; }
    bool isAvailable() const override { return false; }
    void startPreview(TextureCallback) override {}
    void stopPreview() override {}
    bool isPlaying() const override { return false; }
    std::shared_ptr<engine::Texture> previewTexture() const override { return nullptr; }
    long frameCount() const override { return 0; }
    bool isLive() const override { return false; }
    void capturePhoto(TextureCallback onPhoto) override;

private:
    CameraFacing _facing;
};

}  // namespace services
