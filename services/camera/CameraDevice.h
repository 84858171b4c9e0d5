#pragma once
// A device camera: a live preview and still photos, handed over as textures on the main thread.
// Frames are decoded elsewhere; the preview texture is one texture object that shows the newest
// frame, so whoever holds it (a raw image, the AR camera background) always draws the live image.
#include <functional>
#include <memory>

#include "engine/render/Texture.h"
#include "services/Services.h"

namespace services {

const char* toString(CameraFacing facing);

class CameraDevice {
public:
    using TextureCallback = std::function<void(std::shared_ptr<engine::Texture>)>;

    virtual ~CameraDevice() = default;

    virtual CameraFacing facing() const = 0;
    // False when the device has no such camera (configured as "none").
    virtual bool isAvailable() const = 0;

    // Opens the camera. onPreview runs on the main thread once the first frame is there, with
    // the preview texture. Starting a running preview only replaces the callback (and calls it
    // at once on the main thread when a frame is already there).
    virtual void startPreview(TextureCallback onPreview) = 0;
    virtual void stopPreview() = 0;
    virtual bool isPlaying() const = 0;

    // The texture showing the newest frame; nullptr before the first frame.
    virtual std::shared_ptr<engine::Texture> previewTexture() const = 0;
    // Frames handed to the main thread since the camera was created.
    virtual long frameCount() const = 0;
    // True while frames keep arriving; false before the first one, after the preview stops and
    // when the source has stalled or ended.
    virtual bool isLive() const = 0;

    // A still photo: a new texture of its own (the preview texture keeps changing), delivered on
    // the main thread. Opens the camera for the shot when no preview runs. A camera that cannot
    // deliver a frame logs why and answers nothing.
    virtual void capturePhoto(TextureCallback onPhoto) = 0;
};

}  // namespace services
