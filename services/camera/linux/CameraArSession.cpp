/*
 * Derives the AR state from the back camera's feed. start() looks the camera up and opens its
 * preview, update() polls it, and stop() closes and forgets it. Once NotSupported, the session
 * needs a stop() before start() tries again.
 */
#include "services/camera/linux/CameraArSession.h"

#include "engine/core/Log.h"

namespace services {

CameraArSession::~CameraArSession() = default;

void CameraArSession::start() {
    if (_state != ArSessionState::None) return;
    _camera = _backCamera();
    if (!_camera || !_camera->isAvailable()) {
        engine::Log::info("AR session: no back camera, so no tracking");
        _state = ArSessionState::NotSupported;
        return;
    }
    _state = ArSessionState::Initializing;
    // No callback is needed, as update() polls isLive() and cameraImage() reads the preview
    // texture.
    _camera->startPreview(nullptr);
}

void CameraArSession::stop() {
    // In NotSupported the preview was either not opened or already stopped by update().
    if (_camera && _state != ArSessionState::NotSupported) _camera->stopPreview();
    _camera = nullptr;
    _state = ArSessionState::None;
}

void CameraArSession::update() {
    if (!_camera || (_state != ArSessionState::Initializing && _state != ArSessionState::Tracking)) return;
    if (!_camera->isAvailable()) {
        // The camera is gone for good (a browser's camera the user refused): tracking never comes.
        engine::Log::info("AR session: the back camera is unavailable, so no tracking");
        _camera->stopPreview();
        _state = ArSessionState::NotSupported;
        return;
    }
    // A stalled feed falls back from Tracking to Initializing and recovers when frames return.
    _state = _camera->isLive() ? ArSessionState::Tracking : ArSessionState::Initializing;
}

std::shared_ptr<engine::Texture> CameraArSession::cameraImage() const {
    return _camera ? _camera->previewTexture() : nullptr;
}

}  // namespace services
