// Camera mode: the screen's side of video recording (GameplayRecording does the recording), and screenshots.
#include "app/Deployment.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTarget.h"
#include "hud/RecordingAlbum.h"
#include "hud/ScreenGameplay.h"
#include "qz/tween/SceneObjectTween.h"
#include "qz/tween/Tweener.h"
#include "services/Services.h"
#include "services/device/Torch.h"
#include "services/gallery/Gallery.h"

using engine::Log;
using QZ::Tween::Ease;
using QZ::Tween::Info;
using QZ::Tween::Prop;

// The recording itself lives in GameplayRecording; these are the screen's own names for it.
void ScreenGameplay::startRecord() {
    // With no recording object this call and the forwarders below do nothing, so callers need no
    // check of their own.
    if (_recording) _recording->startRecord();
}
void ScreenGameplay::endRecord() {
    if (_recording) _recording->endRecord();
}
void ScreenGameplay::StartMicrophone() {
    if (_recording) _recording->StartMicrophone();
}
void ScreenGameplay::StopMicrophone() {
    if (_recording) _recording->StopMicrophone();
}
// Only the samples are passed on; the other three arguments are ignored.
void ScreenGameplay::OnSampleBuffer(std::span<const float> sampleBuffer, int, int, long long) {
    if (_recording) _recording->OnSampleBuffer(sampleBuffer);
}
void ScreenGameplay::OnLowMemory() {
    if (_recording) _recording->OnLowMemory();
}
void ScreenGameplay::onVideoFlashToggle() {
    if (_recording) _recording->onVideoFlashToggle();
}

void ScreenGameplay::_offerLeftRecordings() {
    if (RecordingAlbum::offerLeftBehind() != services::GalleryPermission::Granted)
        _displayNotification(VIDEOS_STILL_KEPT_NOTICE);
}

// An answer other than Granted ends here, showing pRefusedNotice if there is one; a null notice
// keeps the refusal silent.
void ScreenGameplay::_onGallerySave(services::GalleryPermission pAnswer, const char* pRefusedNotice) {
    if (pAnswer != services::GalleryPermission::Granted) {
        if (pRefusedNotice) _displayNotification(pRefusedNotice);
        return;
    }
    // The gallery takes files again: the recordings it refused before go in now.
    RecordingAlbum::offerKept();
}

engine::FrameRoutine ScreenGameplay::TakeScreenshotAndSave() {
    // The torch has to be lit before the picture is rendered, hence the wait of FLASH_TIME after
    // switching it on.
    if (_flashOn) {
        _flashlight->on();
        co_await engine::waitSeconds(FLASH_TIME);
    }
    // The size is read after the waits, so the target matches the screen at the moment of the
    // shot.
    co_await engine::endOfFrame();
    const int width = engine::Screen::width(), height = engine::Screen::height();
    auto target = std::make_shared<engine::RenderTarget>(width, height, 24);
    if (_mainCamera) {
        _mainCamera->targetTexture(target);
        _mainCamera->render();
    }
    // Without an image nothing is saved and no notice appears, but the clean-up below still runs.
    auto image = engine::Graphics::readBack(target.get(), engine::TextureFormat::RGB24);
    if (image) {
        const services::GalleryPermission answer =
            services::Services::gallery().saveImageToGallery(*image, Deployment::album(), PHOTO_FILE_PATTERN);
        Log::info(std::string("Permission result: ") + services::toString(answer));
        _onGallerySave(answer, SCREENSHOT_NOT_SAVED_NOTICE);
    }
    // Detached before the target is released, so that later frames are not drawn into it.
    if (_mainCamera) _mainCamera->targetTexture(nullptr);
    target.reset();
    image.reset();
    // Switched off whatever _flashOn says, since the flag can have changed during the waits.
    _flashlight->off();
    if (_cameraFlashTween) {
        // A shutter blink: opaque black, fading to alpha 0 over 0.5 seconds. The pixels are
        // already read by now, so it cannot darken the picture.
        _cameraFlashTween->color({0, 0, 0, 1});
        Info info(_cameraFlashTween, 0.5f, Ease::In);
        _tweener->tween(info, {Prop("alpha", 0)});
    }
}
