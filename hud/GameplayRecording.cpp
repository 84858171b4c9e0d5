// Video recording of the AR view with the microphone's sound.
#include "hud/GameplayRecording.h"

#include <cmath>
#include <cstdio>

#include "app/ConstantsEvent.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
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
#include "screens/ScreenManager.h"
#include "services/Services.h"
#include "services/device/Analytics.h"
#include "services/device/DiskSpace.h"
#include "services/device/Torch.h"
#include "services/gallery/Gallery.h"
#include "services/media/Mp4Recorder.h"

using engine::Log;
using Manifest::Sprite;

namespace {

// The screen orientation that matches how the device is held; a device lying flat (or not
// telling) keeps the orientation the screen shows now, which is what the user is looking at.
engine::ScreenOrientation heldOrientation() {
    switch (engine::Input::deviceOrientation()) {
        case engine::DeviceOrientation::Portrait: return engine::ScreenOrientation::Portrait;
        case engine::DeviceOrientation::PortraitUpsideDown: return engine::ScreenOrientation::PortraitUpsideDown;
        case engine::DeviceOrientation::LandscapeLeft: return engine::ScreenOrientation::LandscapeLeft;
        case engine::DeviceOrientation::LandscapeRight: return engine::ScreenOrientation::LandscapeRight;
        default:
            // Only a wider-than-tall screen counts as landscape: 1920 x 1080 gives LandscapeLeft,
            // while a square one falls to Portrait.
            return engine::Screen::height() < engine::Screen::width() ? engine::ScreenOrientation::LandscapeLeft
                                                                      : engine::ScreenOrientation::Portrait;
    }
}

void show(engine::SceneObject* pObject, bool pShown) {
    if (pObject) pObject->setActive(pShown);
}
// Widgets go through the object they sit on, so the whole object is switched, not just its
// picture. A plain SceneObject pointer still picks the overload above, because a non-template
// function wins an equal match.
template <class T> void show(T* pWidget, bool pShown) {
    if (pWidget) show(&pWidget->sceneObject(), pShown);
}

}  // namespace

GameplayRecording::GameplayRecording(Hooks pHooks, services::Torch& pTorch)
    : _hooks(std::move(pHooks)), _flashlight(&pTorch) {}

// The callback given to the recorder in startRecord holds its own copy of _alive. Clearing the
// flag here makes a save answer that comes later return before it touches this object.
GameplayRecording::~GameplayRecording() { *_alive = false; }

// The button component is looked up once and kept, so widgets must be handed over again if the
// record button's object is replaced. Missing widgets are allowed; the methods below test for
// them.
void GameplayRecording::widgets(const Widgets& pWidgets) {
    _widgets = pWidgets;
    _recordButtonButton =
        _widgets.recordButtonObject ? _widgets.recordButtonObject->getComponent<engine::Button>() : nullptr;
}

void GameplayRecording::_recordButtonEnabled(bool pEnabled) {
    if (_recordButtonButton) _recordButtonButton->interactable(pEnabled);
    // The symbol dims with the button, so a refused recording looks refused.
    if (_widgets.recordButton) _widgets.recordButton->color({1, 1, 1, pEnabled ? 1.0f : 0.35f});
}

void GameplayRecording::showStorageWarning() {
    if (!_widgets.noStorageWarning) return;
    _widgets.noStorageWarning->sprite(QZ::AssetManager::getSprite(Sprite::OrmalineInsufficientStorage()));
    _widgets.noStorageWarning->setNativeSize();
    show(_widgets.noStorageWarning, true);
}

// Hiding the buttons never asks for the free space: it also clears the warning and enables the
// record button again. Showing them measures the space afresh.
void GameplayRecording::setVideoButtonsActive(bool pEnabled) {
    show(_widgets.videoButtons, pEnabled);
    // The limit itself is already too little: free space equal to MIN_FREE_MB_START refuses the
    // recording.
    if (pEnabled &&
        services::Services::diskSpace().freeMegabytes() <= static_cast<long long>(ScreenGameplay::MIN_FREE_MB_START)) {
        showStorageWarning();
        _recordButtonEnabled(false);
        return;
    }
    show(_widgets.noStorageWarning, false);
    _recordButtonEnabled(true);
}

void GameplayRecording::startRecord() {
    // _torchOn is the user's wish, possibly made before recording; the light itself burns only
    // while a video is being recorded.
    if (_torchOn) _flashlight->on();
    // Measured once per recording. update() subtracts an estimate from this figure instead of
    // asking the disk again.
    _freeDiskSpace = static_cast<float>(services::Services::diskSpace().freeMegabytes());
    services::Services::analytics().logEvent("video_taken");
    engine::Screen::orientation(heldOrientation());
    _isVideoRecording = true;
    _recordTimerValue = 0;
    if (_widgets.recordButton && _hooks.endSprite)
        _widgets.recordButton->sprite(QZ::AssetManager::getSprite(*_hooks.endSprite));

    // Read after the orientation is requested. These two numbers fix the render target, the
    // read-back texture and the recorder's settings for the whole video.
    const int width = engine::Screen::width(), height = engine::Screen::height();
    _recordingTexture = std::make_shared<engine::RenderTarget>(width, height, 24);
    _frameTexture = std::make_shared<engine::Texture>(width, height, engine::TextureFormat::RGB24, false);
    clock = std::make_shared<services::RecordingClock>();

    services::RecorderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.frameRate = ScreenGameplay::VIDEO_FRAME_RATE;
    settings.sampleRate = ScreenGameplay::AUDIO_SAMPLE_RATE;
    settings.channelCount = ScreenGameplay::AUDIO_CHANNELS;
    settings.videoBitRate = ScreenGameplay::VIDEO_BIT_RATE;
    settings.keyFrameInterval = ScreenGameplay::KEY_FRAME_INTERVAL;
    // The album may finish the file after this object is gone, so the callback checks its copy of
    // the flag before using this.
    videoRecorder = RecordingAlbum::newRecorder(settings, [this, alive = _alive](services::GalleryPermission pAnswer) {
        if (*alive) _onRecordingSaved(pAnswer);
    });
    // Comes after the clock and the recorder are made, since OnSampleBuffer drops samples while
    // either is missing.
    StartMicrophone();
    // _isVideoRecording must already be true here, or the routine's loop would end without
    // capturing a frame.
    if (_hooks.startRoutine) _hooks.startRoutine(RecordFrames());
}

void GameplayRecording::StartMicrophone() {
    audioDevice = &services::Services::microphone();
    const std::vector<std::string> devices = audioDevice->devices();
    if (devices.empty()) {
        // Without a microphone the video is still worth having: it is recorded silent.
        Log::info("No microphone: the video is recorded without sound");
        return;
    }
    // Without a sample processor the device is never started, as the test stops at its first half.
    // Either way the recording carries on.
    if (!_hooks.sampleProcessor || !audioDevice->start(devices.front(), ScreenGameplay::AUDIO_SAMPLE_RATE,
                                                       ScreenGameplay::AUDIO_CHANNELS, *_hooks.sampleProcessor))
        Log::info("The microphone did not start: the video is recorded without sound");
}

void GameplayRecording::StopMicrophone() {
    if (audioDevice) audioDevice->stop();
}

// Samples are stamped from the same clock as the video frames, which puts sound and picture on one
// time line.
void GameplayRecording::OnSampleBuffer(std::span<const float> sampleBuffer) {
    // The recorder and the clock outlive the capture: the microphone is stopped before either goes.
    if (videoRecorder && clock) videoRecorder->commitSamples(sampleBuffer, clock->timestamp());
}

void GameplayRecording::endRecord() {
    // Makes a second call harmless, as when update() reaches the storage limit and the time limit
    // in the same frame.
    if (!_isVideoRecording) return;
    if (_torchOn) _flashlight->off();
    engine::Screen::orientation(heldOrientation());
    engine::Screen::orientation(engine::ScreenOrientation::AutoRotation);
    // The blinking in update() may have left the button hidden at this moment.
    show(_widgets.recordButton, true);
    // Also ends RecordFrames, which tests the flag again when it resumes at the end of the frame.
    _isVideoRecording = false;
    _blinkTimer = 0;
    show(_widgets.redDot, false);
    _recordingTexture.reset();
    _frameTexture.reset();
    if (_widgets.recordButton && _hooks.startSprite)
        _widgets.recordButton->sprite(QZ::AssetManager::getSprite(*_hooks.startSprite));
    StopMicrophone();
    // The recorder finishes the file on its own thread and the album takes it from there, whether
    // or not this screen is still open by then.
    RecordingAlbum::finish(std::move(videoRecorder));
    // Leaves the member empty however finish takes its argument; the capture methods rely on that
    // test.
    videoRecorder.reset();
}

void GameplayRecording::_onRecordingSaved(services::GalleryPermission pAnswer) {
    if (pAnswer != services::GalleryPermission::Granted && _hooks.notify)
        _hooks.notify(ScreenGameplay::VIDEO_NOT_SAVED_NOTICE);
}

void GameplayRecording::update(float dt) {
    if (!_isVideoRecording) {
        if (_widgets.recordText) _widgets.recordText->text("00:00");
        return;
    }
    _blinkTimer += dt;
    if (_blinkTimer > ScreenGameplay::BLINK_TIME) {
        _blinkTimer = 0;
        // The dot and the button blink together. Without a dot this is always true, so the button
        // stays visible.
        const bool dotShown = !(_widgets.redDot && _widgets.redDot->activeSelf());
        show(_widgets.redDot, dotShown);
        show(_widgets.recordButton, dotShown);
    }
    _recordTimerValue += dt;
    // Whole seconds, rounded down: 75.9 gives 75 and shows as 01:15.
    const int seconds = static_cast<int>(std::floor(_recordTimerValue));
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    if (_widgets.recordText) _widgets.recordText->text(text);

    // The space left is estimated from the time recorded. Starting with 500 MB at, say, 2 MB a
    // second, 100 seconds would leave 300 MB to compare with the minimum.
    if (_freeDiskSpace - ScreenGameplay::MB_PER_SECOND * _recordTimerValue < ScreenGameplay::MIN_FREE_MB_RECORDING) {
        endRecord();
        showStorageWarning();
        // Follows endRecord, which does not touch the button's enabled state. It stays disabled
        // until setVideoButtonsActive enables it again.
        _recordButtonEnabled(false);
    }
    if (_recordTimerValue >= ScreenGameplay::MAX_RECORD_SECONDS) {
        endRecord();
        if (_hooks.notify) _hooks.notify(ScreenGameplay::VIDEO_LIMIT_NOTICE);
    }
}

engine::FrameRoutine GameplayRecording::RecordFrames() {
    // After the frame's updates and its rendering: the cameras stand where this frame put them.
    while (_isVideoRecording) {
        co_await engine::endOfFrame();
        // The recording may have ended while the routine was waiting, and its textures and
        // recorder are then already released.
        if (!_isVideoRecording) break;
        _captureVideoFrame();
    }
}

void GameplayRecording::_captureVideoFrame() {
    if (!videoRecorder || !_recordingTexture || !_frameTexture || !clock) return;
    // Advanced once per captured frame, before either commit below reads the timestamp.
    clock->advance();
    // May be null; the end of this method then commits the read-back texture directly instead of
    // copying it into the recorder's own frame.
    std::shared_ptr<engine::RenderTarget> frame = videoRecorder->acquireFrame();
    engine::Camera* mainCamera = _hooks.mainCamera ? _hooks.mainCamera() : nullptr;
    engine::Camera* mapCamera = _hooks.mapCamera ? _hooks.mapCamera() : nullptr;
    if (mainCamera) {
        mainCamera->targetTexture(_recordingTexture);
        mainCamera->render();
    }
    // The map is rendered second into the same target as the main camera, and only while its
    // object is active in the scene.
    const bool mapShown = mapCamera && mapCamera->sceneObject().activeInHierarchy();
    if (mapShown) {
        mapCamera->targetTexture(_recordingTexture);
        mapCamera->render();
    }
    // The interface is left out of the video except while the photo preview is open.
    const bool previewOpen = ScreenManager::isScreenOpen(Manifest::Screen::ScreenImagePreview);
    if (previewOpen) {
        // The UI, the open photo preview with whatever lies beneath it.
        engine::Draw2D::begin(_recordingTexture.get());
        engine::Canvas::drawAll();
        engine::Draw2D::end();
    }
    engine::Graphics::readBack(_recordingTexture.get(), *_frameTexture);
    // Both cameras let go of the recording texture once it has been read back, so their later
    // rendering does not go into it.
    if (mainCamera) mainCamera->targetTexture(nullptr);
    if (mapCamera) mapCamera->targetTexture(nullptr);
    engine::RenderTarget::active(nullptr);
    if (frame) {
        engine::Graphics::blit(*_frameTexture, frame.get());
        videoRecorder->commitFrame(*frame, clock->timestamp());
    } else {
        videoRecorder->commitFrame(*_frameTexture, clock->timestamp());
    }
}

// While recording, the light switches at once. Otherwise only the wish is stored and announced on
// the HUD, and startRecord acts on it.
void GameplayRecording::onVideoFlashToggle() {
    _torchOn = !_torchOn;
    if (_widgets.videoFlashButton)
        _widgets.videoFlashButton->sprite(
            QZ::AssetManager::getSprite(_torchOn ? Sprite::button_light_on() : Sprite::button_light_off()));
    if (_isVideoRecording) {
        _torchOn ? _flashlight->on() : _flashlight->off();
        return;
    }
    ConstantsEvent::dispatchHUDMessage(_torchOn ? Sprite::notification_lightingon()
                                                : Sprite::notification_lightingoff());
}

// Stops as endRecord normally does, so what was filmed so far still goes to the album.
void GameplayRecording::OnLowMemory() {
    if (!_isVideoRecording) return;
    endRecord();
    showStorageWarning();
}
