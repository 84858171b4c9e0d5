#pragma once
// The phone's own camera in the browser: getUserMedia with the facing this camera was made for
// ("environment" for the back camera, "user" for the selfie one), played muted and inline in a
// hidden video element of the page. Each frame that the video has a new picture, the picture goes
// straight from the video element into the preview texture (texImage2D in the app's own WebGL 2
// context): no pixel passes through JavaScript or the CPU. The texture is the video's own size
// and shape; the views that show it cover themselves with it, as with every other camera.
//
// The page asks for the camera when the preview (or a photo) first wants it. What the browser
// answers decides what the camera is from then on:
//   - refused (NotAllowedError): unavailable; onRefused runs once, so the user is told how to
//     allow it;
//   - no camera (NotFoundError, OverconstrainedError, or a page without mediaDevices): one log
//     line, and the fallback camera (the rendered place, for the back camera) takes over, started
//     as this one was; without a fallback, unavailable;
//   - anything else: a log line with the error's name and message, unavailable.
// Everything here runs on the page's thread, where the app's frame loop and GL context are.
#include <functional>
#include <memory>
#include <string>

#include "services/camera/CameraDevice.h"

namespace services {

class BrowserCamera : public CameraDevice {
public:
    using Fallback = std::function<std::shared_ptr<CameraDevice>()>;

    explicit BrowserCamera(CameraFacing facing, Fallback fallback = {}, std::function<void()> onRefused = {});
    ~BrowserCamera() override;

    CameraFacing facing() const override;
    bool isAvailable() const override;
    void startPreview(TextureCallback onPreview) override;
    void stopPreview() override;
    bool isPlaying() const override;
    std::shared_ptr<engine::Texture> previewTexture() const override;
    long frameCount() const override;
    bool isLive() const override;
    void capturePhoto(TextureCallback onPhoto) override;

    // The page's stream number of the open camera, 0 when none is open (the torch works on it).
    int stream() const;

    // How long a running feed may go without a new picture and still count as live.
    static constexpr double STALL_SECONDS = 2.0;

    struct Feed;

private:
    std::shared_ptr<Feed> _feed;
};

}  // namespace services
