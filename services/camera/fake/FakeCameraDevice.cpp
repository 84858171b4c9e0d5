/*
 * Plays a camera from pushed pictures. pushFrame() copies the pixels and posts them to the main
 * thread, where deliver() refreshes the one preview texture and answers the waiting photo
 * requests. Whether the camera is on is judged at delivery, not at the push.
 */
#include "services/camera/fake/FakeCameraDevice.h"

#include "engine/core/MainThread.h"

namespace services {

void FakeCameraDevice::pushFrame(const engine::Texture& picture) {
    engine::MainThread::post(
        [this, alive = _alive, pixels = picture.pixels(), w = picture.width(), h = picture.height()] {
            // The lambda shares ownership of the flag, which the destructor sets to false, so a
            // frame still queued when the camera is destroyed is dropped before it touches any
            // member.
            if (*alive) deliver(pixels, w, h);
        });
}

void FakeCameraDevice::pushFrame(int width, int height, engine::Color32 color) {
    engine::Texture picture(width, height);
    picture.fill(color);
    pushFrame(picture);
}

void FakeCameraDevice::deliver(std::vector<uint8_t> pixels, int width, int height) {
    // A waiting photo request counts as running, so a capture works without a preview.
    const bool running = _playing || !_captures.empty();
    if (!running) return;  // a camera that is off shows nothing
    _stalled = false;
    if (!_texture) _texture = std::make_shared<engine::Texture>(width, height);
    else if (_texture->width() != width || _texture->height() != height) _texture->reinitialize(width, height);
    _texture->pixels() = std::move(pixels);
    _texture->apply();
    ++_frameCount;
    if (++_framesSinceStart == 1 && _playing && _previewCallback) _previewCallback(_texture);
    // Taken out before the calls, so a callback that asks for another photo waits for the next
    // frame instead of growing the vector being walked.
    auto captures = std::move(_captures);
    _captures.clear();
    for (auto& callback : captures) {
        auto photo = std::make_shared<engine::Texture>(width, height);
        photo->pixels() = _texture->pixels();
        callback(photo);
    }
}

void FakeCameraDevice::startPreview(TextureCallback onPreview) {
    ++startCount;
    _previewCallback = std::move(onPreview);
    if (!_playing) _framesSinceStart = 0;
    _playing = _available;
}

void FakeCameraDevice::stopPreview() {
    ++stopCount;
    _playing = false;
    _previewCallback = nullptr;
    _framesSinceStart = 0;
}

void FakeCameraDevice::capturePhoto(TextureCallback onPhoto) {
    ++captureRequests;
    if (_available && onPhoto) _captures.push_back(std::move(onPhoto));
}

}  // namespace services
