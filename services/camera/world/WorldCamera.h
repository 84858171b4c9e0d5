#pragma once
// The back camera as a rendered place ("world"): each frame while the preview runs, the place
// (WorldPlace) is drawn from where the AR session says the phone is into the preview texture, so
// turning the phone looks around the place and walking shows parallax, as a real camera's
// picture would. It draws with the field of view, clip planes and shape of the AR view that
// shows the preview (the camera whose camera background holds the preview texture), so the place
// and the AR scene drawn over it line up pixel for pixel; before any view shows it, the screen's
// shape and a 60 degree view stand in.
//
// The picture is drawn after the frame's updates, before the frame is rendered, so it shows the
// pose of the same frame. It stays on the GPU: nothing is uploaded per frame. Its long side is
// at most longSide pixels, by default that of a VGA camera's picture held upright (360 x 640 for
// a phone's 9:16 view): the camera background scales it up to the view, as it does a real
// camera's picture, and a software rasteriser on two cores draws it in the time a frame allows. Without a GPU context nothing is drawn: the camera never becomes live, with
// one log line.
#include <functional>
#include <memory>

#include "engine/render/RenderScene.h"
#include "engine/render/RenderTarget.h"
#include "services/camera/ArSession.h"
#include "services/camera/CameraDevice.h"

namespace services {

class WorldPlace;

class WorldCamera : public CameraDevice {
public:
    using PoseSource = std::function<ArPose()>;
    static constexpr int DEFAULT_LONG_SIDE = 640;

    explicit WorldCamera(PoseSource pose, int longSide = DEFAULT_LONG_SIDE);
    ~WorldCamera() override;

    CameraFacing facing() const override { return CameraFacing::BACK; }
    bool isAvailable() const override { return true; }
    void startPreview(TextureCallback onPreview) override;
    void stopPreview() override;
    bool isPlaying() const override;
    std::shared_ptr<engine::Texture> previewTexture() const override;
    long frameCount() const override;
    bool isLive() const override;
    void capturePhoto(TextureCallback onPhoto) override;

    // Draws the place now from the current pose (the frame loop does this every frame while the
    // preview runs). False without a GPU context.
    bool renderNow();
    // Where the last picture was drawn from.
    const engine::SceneViewpoint& lastViewpoint() const;

    struct Feed;

private:
    std::shared_ptr<Feed> _feed;
};

}  // namespace services
