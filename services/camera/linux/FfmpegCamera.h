#pragma once
// A camera fed by FFmpeg: the test scene, a video file (looped), a still image or a V4L2 device.
// A worker thread decodes at the source's own pace (files at their timestamps, in real time) and
// hands only the newest picture to the main thread, where it becomes the preview texture's
// pixels. A source that cannot be opened is one log line and no frames; a device that goes away
// is tried again every two seconds.
#include <memory>
#include <thread>
#include <vector>

#include "services/camera/CameraDevice.h"
#include "services/camera/linux/CameraSource.h"

namespace services {

class FfmpegCamera : public CameraDevice {
public:
    // stallSeconds: how long a running feed may go without a new picture and still count as live.
    explicit FfmpegCamera(CameraSource source, double stallSeconds = DEFAULT_STALL_SECONDS);
    ~FfmpegCamera() override;

    CameraFacing facing() const override { return _source.facing; }
    bool isAvailable() const override { return _source.kind != CameraSource::Kind::None; }
    void startPreview(TextureCallback onPreview) override;
    void stopPreview() override;
    bool isPlaying() const override { return _previewRequested; }
    std::shared_ptr<engine::Texture> previewTexture() const override { return _texture; }
    long frameCount() const override { return _frameCount; }
    bool isLive() const override;
    void capturePhoto(TextureCallback onPhoto) override;

    const CameraSource& source() const { return _source; }
    static constexpr double DEFAULT_STALL_SECONDS = 2.0;

    struct Shared;

private:
    void ensureWorker();
    void stopWorker();
    void takeFrame();
    void serveCaptures();

    CameraSource _source;
    double _stallSeconds;
    std::shared_ptr<Shared> _shared;
    std::thread _worker;
    std::shared_ptr<engine::Texture> _texture;
    TextureCallback _previewCallback;
    std::vector<TextureCallback> _pendingCaptures;
    bool _previewRequested = false;
    long _frameCount = 0;
    long _framesSinceStart = 0;
};

}  // namespace services
