// Camera mode: video recording of the AR view with the microphone's sound, and screenshots.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/ConstantsEvent.h"
#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Settings.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Draw2D.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTarget.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "hud/RecordingAlbum.h"
#include "hud/ScreenGameplay.h"
#include "qz/assets/AssetManager.h"
#include "qz/assets/Manifest.h"
#include "qz/tween/SceneObjectTween.h"
#include "qz/tween/Tweener.h"
#include "screens/ScreenManager.h"
#include "services/Services.h"
#include "services/device/Analytics.h"
#include "services/device/DiskSpace.h"
#include "services/device/Torch.h"
#include "services/gallery/Gallery.h"
#include "services/media/Mp4Recorder.h"

using engine::Log;
using Manifest::Sprite;
using QZ::Tween::Ease;
using QZ::Tween::Info;
using QZ::Tween::Prop;

namespace {

std::string album() { return engine::Settings::get("album", "Ormaline"); }

// The screen orientation that matches how the device is held; a device lying flat (or not
// telling) keeps the orientation the screen shows now, which is what the user is looking at.
engine::ScreenOrientation heldOrientation() {
    switch (engine::Input::deviceOrientation()) {
        case engine::DeviceOrientation::Portrait: return engine::ScreenOrientation::Portrait;
        case engine::DeviceOrientation::PortraitUpsideDown: return engine::ScreenOrientation::PortraitUpsideDown;
        case engine::DeviceOrientation::LandscapeLeft: return engine::ScreenOrientation::LandscapeLeft;
        case engine::DeviceOrientation::LandscapeRight: return engine::ScreenOrientation::LandscapeRight;
        default:
            return engine::Screen::height() < engine::Screen::width() ? engine::ScreenOrientation::LandscapeLeft
                                                                      : engine::ScreenOrientation::Portrait;
    }
}

}  // namespace

void ScreenGameplay::_recordButtonEnabled(bool pEnabled) {
    if (_recordButtonButton) _recordButtonButton->interactable(pEnabled);
    // The symbol dims with the button, so a refused recording looks refused.
    if (_recordButton) _recordButton->color({1, 1, 1, pEnabled ? 1.0f : 0.35f});
}

void ScreenGameplay::_showStorageWarning() {
    if (!_noStorageWarning) return;
    _noStorageWarning->sprite(QZ::AssetManager::getSprite(Sprite::OrmalineInsufficientStorage()));
    _noStorageWarning->setNativeSize();
    _show(_noStorageWarning, true);
}

void ScreenGameplay::_setVideoButtonsActive(bool pEnabled) {
    _show(_videoButtons, pEnabled);
    if (pEnabled && services::Services::diskSpace().freeMegabytes() <= static_cast<long long>(MIN_FREE_MB_START)) {
        _showStorageWarning();
        _recordButtonEnabled(false);
        return;
    }
    _show(_noStorageWarning, false);
    _recordButtonEnabled(true);
}

void ScreenGameplay::startRecord() {
    if (_torchOn) _flashlight->on();
    _freeDiskSpace = static_cast<float>(services::Services::diskSpace().freeMegabytes());
    services::Services::analytics().logEvent("video_taken");
    engine::Screen::orientation(heldOrientation());
    _isVideoRecording = true;
    _recordTimerValue = 0;
    if (_recordButton) _recordButton->sprite(QZ::AssetManager::getSprite(recordEndSprite));

    const int width = engine::Screen::width(), height = engine::Screen::height();
    _recordingTexture = std::make_shared<engine::RenderTarget>(width, height, 24);
    _frameTexture = std::make_shared<engine::Texture>(width, height, engine::TextureFormat::RGB24, false);
    clock = std::make_shared<services::RecordingClock>();

    services::RecorderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.frameRate = VIDEO_FRAME_RATE;
    settings.sampleRate = AUDIO_SAMPLE_RATE;
    settings.channelCount = AUDIO_CHANNELS;
    settings.videoBitRate = VIDEO_BIT_RATE;
    settings.keyFrameInterval = KEY_FRAME_INTERVAL;
    videoRecorder = RecordingAlbum::newRecorder(settings, [this, alive = _alive](services::GalleryPermission pAnswer) {
        if (*alive) _onRecordingSaved(pAnswer);
    });
    StartMicrophone();
    startRoutine(RecordFrames());
}

void ScreenGameplay::StartMicrophone() {
    audioDevice = &services::Services::microphone();
    const std::vector<std::string> devices = audioDevice->devices();
    if (devices.empty()) {
        // Without a microphone the video is still worth having: it is recorded silent.
        Log::info("No microphone: the video is recorded without sound");
        return;
    }
    if (!audioDevice->start(devices.front(), AUDIO_SAMPLE_RATE, AUDIO_CHANNELS, *this))
        Log::info("The microphone did not start: the video is recorded without sound");
}

void ScreenGameplay::StopMicrophone() {
    if (audioDevice) audioDevice->stop();
}

void ScreenGameplay::OnSampleBuffer(std::span<const float> sampleBuffer, int, int, long long) {
    // The recorder and the clock outlive the capture: the microphone is stopped before either goes.
    if (videoRecorder && clock) videoRecorder->commitSamples(sampleBuffer, clock->timestamp());
}

void ScreenGameplay::endRecord() {
    if (!_isVideoRecording) return;
    if (_torchOn) _flashlight->off();
    engine::Screen::orientation(heldOrientation());
    engine::Screen::orientation(engine::ScreenOrientation::AutoRotation);
    _show(_recordButton, true);
    _isVideoRecording = false;
    _blinkTimer = 0;
    _show(_redDot, false);
    _recordingTexture.reset();
    _frameTexture.reset();
    if (_recordButton) _recordButton->sprite(QZ::AssetManager::getSprite(recordStartSprite));
    StopMicrophone();
    // The recorder finishes the file on its own thread and the album takes it from there, whether
    // or not this screen is still open by then.
    RecordingAlbum::finish(std::move(videoRecorder));
    videoRecorder.reset();
}

void ScreenGameplay::_onRecordingSaved(services::GalleryPermission pAnswer) {
    if (pAnswer != services::GalleryPermission::Granted) _displayNotification(VIDEO_NOT_SAVED_NOTICE);
}

void ScreenGameplay::_offerLeftRecordings() {
    if (RecordingAlbum::offerLeftBehind() != services::GalleryPermission::Granted)
        _displayNotification(VIDEOS_STILL_KEPT_NOTICE);
}

void ScreenGameplay::_onGallerySave(services::GalleryPermission pAnswer, const char* pRefusedNotice) {
    if (pAnswer != services::GalleryPermission::Granted) {
        if (pRefusedNotice) _displayNotification(pRefusedNotice);
        return;
    }
    // The gallery takes files again: the recordings it refused before go in now.
    RecordingAlbum::offerKept();
}

void ScreenGameplay::_updateRecording(float dt) {
    if (!_isVideoRecording) {
        if (_recordText) _recordText->text("00:00");
        return;
    }
    _blinkTimer += dt;
    if (_blinkTimer > BLINK_TIME) {
        _blinkTimer = 0;
        const bool dotShown = !(_redDot && _redDot->activeSelf());
        _show(_redDot, dotShown);
        _show(_recordButton, dotShown);
    }
    _recordTimerValue += dt;
    const int seconds = static_cast<int>(std::floor(_recordTimerValue));
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    if (_recordText) _recordText->text(text);

    if (_freeDiskSpace - MB_PER_SECOND * _recordTimerValue < MIN_FREE_MB_RECORDING) {
        endRecord();
        _showStorageWarning();
        _recordButtonEnabled(false);
    }
    if (_recordTimerValue >= MAX_RECORD_SECONDS) {
        endRecord();
        _displayNotification(VIDEO_LIMIT_NOTICE);
    }
}

engine::FrameRoutine ScreenGameplay::RecordFrames() {
    // After the frame's updates and its rendering: the cameras stand where this frame put them.
    while (_isVideoRecording) {
        co_await engine::endOfFrame();
        if (!_isVideoRecording) break;
        _captureVideoFrame();
    }
}

void ScreenGameplay::_captureVideoFrame() {
    if (!videoRecorder || !_recordingTexture || !_frameTexture || !clock) return;
    clock->advance();
    std::shared_ptr<engine::RenderTarget> frame = videoRecorder->acquireFrame();
    if (_mainCamera) {
        _mainCamera->targetTexture(_recordingTexture);
        _mainCamera->render();
    }
    const bool mapShown = _mapCamera && _mapCamera->sceneObject().activeInHierarchy();
    if (mapShown) {
        _mapCamera->targetTexture(_recordingTexture);
        _mapCamera->render();
    }
    const bool previewOpen = ScreenManager::isScreenOpen(Manifest::Screen::ScreenImagePreview);
    if (previewOpen) {
        // The UI, the open photo preview with whatever lies beneath it.
        engine::Draw2D::begin(_recordingTexture.get());
        engine::Canvas::drawAll();
        engine::Draw2D::end();
    }
    engine::RenderTarget::active(_recordingTexture.get());
    engine::Graphics::readPixels(*_frameTexture, 0, 0, _recordingTexture->width(), _recordingTexture->height());
    _frameTexture->apply();
    if (_mainCamera) _mainCamera->targetTexture(nullptr);
    if (_mapCamera) _mapCamera->targetTexture(nullptr);
    engine::RenderTarget::active(nullptr);
    if (frame) {
        engine::Graphics::blit(*_frameTexture, frame.get());
        videoRecorder->commitFrame(*frame, clock->timestamp());
    } else {
        videoRecorder->commitFrame(*_frameTexture, clock->timestamp());
    }
}

void ScreenGameplay::onVideoFlashToggle() {
    _torchOn = !_torchOn;
    if (_videoFlashButton)
        _videoFlashButton->sprite(
            QZ::AssetManager::getSprite(_torchOn ? Sprite::button_light_on() : Sprite::button_light_off()));
    if (_isVideoRecording) {
        _torchOn ? _flashlight->on() : _flashlight->off();
        return;
    }
    ConstantsEvent::dispatchHUDMessage(_torchOn ? Sprite::notification_lightingon()
                                                : Sprite::notification_lightingoff());
}

void ScreenGameplay::OnLowMemory() {
    if (!_isVideoRecording) return;
    endRecord();
    _showStorageWarning();
}

engine::FrameRoutine ScreenGameplay::TakeScreenshotAndSave() {
    if (_flashOn) {
        _flashlight->on();
        co_await engine::waitSeconds(FLASH_TIME);
    }
    co_await engine::endOfFrame();
    const int width = engine::Screen::width(), height = engine::Screen::height();
    auto target = std::make_shared<engine::RenderTarget>(width, height, 24);
    if (_mainCamera) {
        _mainCamera->targetTexture(target);
        _mainCamera->render();
    }
    engine::RenderTarget::active(target.get());
    auto image = std::make_shared<engine::Texture>(width, height, engine::TextureFormat::RGB24, false);
    engine::Graphics::readPixels(*image, 0, 0, width, height);
    image->apply();
    const services::GalleryPermission answer =
        services::Services::gallery().saveImageToGallery(*image, album(), PHOTO_FILE_PATTERN);
    Log::info(std::string("Permission result: ") + services::toString(answer));
    _onGallerySave(answer, SCREENSHOT_NOT_SAVED_NOTICE);
    if (_mainCamera) _mainCamera->targetTexture(nullptr);
    engine::RenderTarget::active(nullptr);
    target.reset();
    image.reset();
    _flashlight->off();
    if (_cameraFlashTween) {
        _cameraFlashTween->color({0, 0, 0, 1});
        Info info(_cameraFlashTween, 0.5f, Ease::In);
        _tweener->tween(info, {Prop("alpha", 0)});
    }
}
