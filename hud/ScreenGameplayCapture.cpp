// Capture mode: the shutter with its torch flash, the selfie camera, the capture preview and its
// pin / discard / save-to-gallery buttons, and pictures imported from the gallery.
#include "app/ConstantsApp.h"
#include "app/ConstantsEvent.h"
#include "app/Deployment.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Screen.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTarget.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "hud/ScreenGameplay.h"
#include "photos/PlayerData.h"
#include "qz/assets/AssetManager.h"
#include "qz/assets/Manifest.h"
#include "qz/tween/Tweener.h"
#include "services/Services.h"
#include "services/camera/CameraDevice.h"
#include "services/camera/FrontCameraFraming.h"
#include "services/device/Analytics.h"
#include "services/device/Permissions.h"
#include "services/device/Torch.h"
#include "services/gallery/Gallery.h"

using engine::Log;
using Manifest::Sprite;

// Turns a shutter press into a picture held in _captureTexture, then pins, discards or exports it.
// onPictureButton leads to _saveCapturePreview, which fills the texture at once from the back
// camera, or later through _onSelfieTaken from the front one. onUploadButton hands that texture to
// _storePhoto, while onDownloadButon reads it back for the gallery. An imported picture never
// enters _captureTexture: it reaches _storePhoto as a texture of its own. Three button groups
// follow these steps, and each step that switches them shows one and hides the other two.
std::shared_ptr<engine::RenderTarget> ScreenGameplay::_newCaptureTexture() const {
    return std::make_shared<engine::RenderTarget>(engine::Screen::width(), engine::Screen::height(), 0,
                                                  engine::TextureFormat::ARGB32);
}

// The same press means different things by _hudState: a capture, a screenshot, or the start or end
// of a recording. On the map and while a preview is open it does nothing.
void ScreenGameplay::onPictureButton() {
    switch (_hudState) {
        case HUD_STATE::CAPTURE:
            if (!_flashOn) {
                _saveCapturePreview();
                break;
            }
            _flashlight->on();
            // A second press within the flash time replaces this timer: one capture, one switch-off.
            _tweener->timer(FLASH_TIME)->onComplete([this] {
                // The picture comes before the switch-off because the back camera's image is
                // copied inside this call, while the torch still burns.
                _saveCapturePreview();
                _flashlight->off();
            });
            break;
        case HUD_STATE::VIEW:
            if (!_isVideoMode) {
                services::Services::analytics().logEvent("photo_taken");
                startRoutine(TakeScreenshotAndSave());
            } else if (isVideoRecording()) {
                endRecord();
            } else {
                services::Permissions& permissions = services::Services::permissions();
                // Asked, not waited for: the user presses again once answered. A refusal is said,
                // or the press would seem to do nothing.
                if (!permissions.hasPermission(RECORD_AUDIO)) {
                    // Each press asks for one permission at most. With neither granted, the first
                    // press asks for the microphone, the second for storage, and the third starts
                    // the recording. The answers touch no member of the screen, so they may arrive
                    // after it has gone.
                    permissions.requestPermission(RECORD_AUDIO, [](bool granted) {
                        if (!granted) ConstantsEvent::dispatchHUDMessage(Sprite::notification_micnotallowed());
                    });
                } else if (permissions.hasPermission(WRITE_EXTERNAL_STORAGE)) {
                    startRecord();
                } else {
                    permissions.requestPermission(WRITE_EXTERNAL_STORAGE, [](bool granted) {
                        if (!granted) ConstantsEvent::dispatchHUDMessage(Sprite::notification_ARimagenotsaved());
                    });
                }
            }
            break;
        case HUD_STATE::MAP:
        case HUD_STATE::CAPTURE_PREVIEW: break;
    }
}

// Makes sure a target of the screen's size exists before either camera path needs it. Turning a
// 1080 × 1920 screen to 1920 × 1080 changes both sides, so a new target is made; at an unchanged
// size the old one is used again.
void ScreenGameplay::_saveCapturePreview() {
    services::Services::analytics().logEvent("ar_captured");
    if (!_captureTexture || _captureTexture->width() != engine::Screen::width() ||
        _captureTexture->height() != engine::Screen::height())
        _captureTexture = _newCaptureTexture();
    if (!_isFrontFacing) {
        // The live camera image only: no AR photos, no UI.
        if (_background) engine::Graphics::blit(*_background->material(), _captureTexture.get());
        ConstantsEvent::dispatchCapturePreview(_captureTexture->colorTexture(), false);
    } else if (_cam) {
        // The selfie comes back through a callback, possibly after the buttons below have been
        // switched. The callback holds its own copy of _alive and tests it before it touches the
        // screen, which may have been destroyed by then.
        _cam->capturePhoto([this, alive = _alive](const std::shared_ptr<engine::Texture>& pPhoto) {
            if (*alive && pPhoto) _onSelfieTaken(pPhoto);
        });
    }
    _findCaptureElement();
    ConstantsEvent::dispatchHUDMessage(Sprite::notification_ARimagepreview());
    _show(_captureButtons, false);
    _show(_uploadButtons, true);
    _show(_externalUploadButtons, false);
}

// Looks the preview object up by name and keeps the pointer. A failed lookup is tried again at the
// next call, so each user calls this first and still allows for null.
void ScreenGameplay::_findCaptureElement() {
    if (!_captureElement) _captureElement = engine::SceneObject::find("CapturePreview");
}

// Relies on _saveCapturePreview having made _captureTexture, whose size sets the cut. The framed
// picture goes both into that texture, for pinning and export, and to the preview event. With the
// front camera still in use, the closing onCameraRotate returns to the back camera and hides the
// feed.
void ScreenGameplay::_onSelfieTaken(const std::shared_ptr<engine::Texture>& pPhoto) {
    // The photo is the picture the user framed in the feed: mirrored, and cut to the screen's shape.
    auto framed = services::FrontCameraFraming::photo(*pPhoto, _captureTexture->width(), _captureTexture->height());
    _setRenderTex(*framed, *_captureTexture);
    ConstantsEvent::dispatchCapturePreview(framed, true);
    _findCaptureElement();
    onCameraRotate();
}

void ScreenGameplay::_setRenderTex(const engine::Texture& pTex, engine::RenderTarget& pPhoto) {
    engine::RenderTarget::active(&pPhoto);
    engine::Graphics::blit(pTex, &pPhoto);
    // Released again so that later drawing does not find the photo as its active target.
    engine::RenderTarget::active(nullptr);
}

// The target holds ARGB32, the result RGB24: the gallery picture carries no alpha channel.
std::shared_ptr<engine::Texture> ScreenGameplay::_toTexture(engine::RenderTarget& pPhoto) {
    return engine::Graphics::readBack(&pPhoto, engine::TextureFormat::RGB24);
}

void ScreenGameplay::onCameraRotate() {
    if (!_isFrontFacing && (!_cam || !_cam->isAvailable())) {
        // Nothing would ever answer a selfie: stay on the back camera rather than show an empty feed.
        Log::info("There is no front camera: the back camera stays in use");
        return;
    }
    // Only the way to the front camera can be refused above; the way back needs no device and
    // passes even when _cam is null.
    _isFrontFacing = !_isFrontFacing;
    if (!_isFrontFacing) {
        if (_cam) _cam->stopPreview();
        _show(_cameraFeed, false);
        return;
    }
    _show(_cameraFeed, true);
    // Dark until the front camera's first picture arrives, rather than a white flash.
    if (_webcamDisplay && !_webcamDisplay->texture()) _webcamDisplay->color({0, 0, 0, 1});
    if (_cam)
        _cam->startPreview([this, alive = _alive](std::shared_ptr<engine::Texture> pPreview) {
            if (*alive && pPreview) _onStartFrontCam(std::move(pPreview));
        });
}

void ScreenGameplay::_onStartFrontCam(std::shared_ptr<engine::Texture> pPreview) {
    // The casts keep the fraction: 640 × 480 gives 1.33, where whole numbers would give 1. A
    // height of 0 counts as 1, so nothing is divided by zero.
    const float ratio = static_cast<float>(pPreview->width()) / static_cast<float>(std::max(1, pPreview->height()));
    if (_webcamDisplay) {
        // The front feed is a mirror to the user, as on a phone.
        _webcamDisplay->uvRect(services::FrontCameraFraming::MIRRORED_UV);
        _webcamDisplay->texture(std::move(pPreview));
        // White shows the picture in its own colours and lifts the black tint that onCameraRotate
        // sets on an empty feed.
        _webcamDisplay->color({1, 1, 1, 1});
    }
    if (_webcamAspectRatio) _webcamAspectRatio->aspectRatio(ratio);
}

// Changes only the setting and its icon; the torch itself is lit by onPictureButton at the next
// capture.
void ScreenGameplay::onCameraFlashToggle() {
    _flashOn = !_flashOn;
    if (_captureFlashButton)
        _captureFlashButton->sprite(
            QZ::AssetManager::getSprite(_flashOn ? Sprite::button_flash_on() : Sprite::button_flash_off()));
    ConstantsEvent::dispatchHUDMessage(_flashOn ? Sprite::notification_flashon() : Sprite::notification_flashoff());
}

// A null pTex stands for the current capture; an import passes its own texture. The pose is read
// from the preview object at this moment, so callers store first and hide the preview afterwards.
void ScreenGameplay::_storePhoto(const std::shared_ptr<engine::Texture>* pTex, bool pHasCustomDate, float pScale) {
    _findCaptureElement();
    const glm::vec3 position = _captureElement ? _captureElement->transform().position() : glm::vec3(0);
    // glm's quaternion takes w first, so (1, 0, 0, 0) is no rotation. Without a preview object the
    // photo is placed at the origin, unturned.
    const glm::quat rotation = _captureElement ? _captureElement->transform().rotation() : glm::quat(1, 0, 0, 0);
    PhotoSource source;
    if (pTex) source = *pTex;
    else source = _captureTexture;
    if (!PlayerData::AddNewPhoto(source, ConstantsApp::CURRENT_LATITUDE, ConstantsApp::CURRENT_LONGITUDE, position,
                                 rotation, pHasCustomDate, pScale))
        _displayNotification("The photo could not be stored on this device: its picture could not be written.");
}

void ScreenGameplay::_onSaveFailed() { _displayNotification(PHOTO_NOT_STORED_NOTICE); }

void ScreenGameplay::onUploadButton() {
    _storePhoto(nullptr, false, 1.0f);
    ConstantsEvent::dispatchHideCapture(true);
    _showIdleCaptureButtons();
}

// Sends false with the hide event, where the two paths that store a photo send true.
void ScreenGameplay::onDeleteButton() {
    services::Services::analytics().logEvent("deleted_preview");
    ConstantsEvent::dispatchHUDMessage(Sprite::notification_ARimagedeleted());
    ConstantsEvent::dispatchHideCapture(false);
    _showIdleCaptureButtons();
}

void ScreenGameplay::_showIdleCaptureButtons() {
    _show(_captureButtons, true);
    _show(_uploadButtons, false);
    _show(_externalUploadButtons, false);
}

void ScreenGameplay::onDownloadButon() {
    services::Services::analytics().logEvent("ar_saved_to_camera_roll");
    startRoutine(SaveCapture());
}

// Waits for the end of the frame, then reads the capture back from the render target. Nothing here
// hides the preview or switches its buttons, so the same capture can still be pinned or discarded
// afterwards.
engine::FrameRoutine ScreenGameplay::SaveCapture() {
    co_await engine::endOfFrame();
    if (!_captureTexture) co_return;
    std::shared_ptr<engine::Texture> image = _toTexture(*_captureTexture);
    if (!image) co_return;
    const services::GalleryPermission answer =
        services::Services::gallery().saveImageToGallery(*image, Deployment::album(), PHOTO_FILE_PATTERN);
    Log::info(std::string("Permission result: ") + services::toString(answer));
    // Only a granted save put the picture in the gallery; a full, read-only or refused gallery
    // left nothing there, and the notice says so rather than that it was saved.
    ConstantsEvent::dispatchHUDMessage(answer == services::GalleryPermission::Granted
                                           ? Sprite::notification_ARimagesaved()
                                           : Sprite::notification_ARimagenotsaved());
    _onGallerySave(answer, nullptr);
}

void ScreenGameplay::onExternalButtonPushed() { ConstantsEvent::dispatchOpenExternal(); }

// The path is not needed here: the call only tells that the picture is ready, which ends the
// opening notice and brings up the import's own buttons.
void ScreenGameplay::_onExternalPictureLoaded(const std::string&) {
    _endMessage(Sprite::notification_openingpicture());
    _findCaptureElement();
    _show(_captureButtons, false);
    _show(_uploadButtons, false);
    _show(_externalUploadButtons, true);
}

void ScreenGameplay::onSaveExternalPushed() { ConstantsEvent::dispatchSaveExternal(); }

// Differs from onUploadButton in what it stores: the texture handed in, marked as having a custom
// date, at the given scale instead of 1.
void ScreenGameplay::_onSaveExternalPicture(const std::shared_ptr<engine::Texture>& pTex, float pScale) {
    _storePhoto(&pTex, true, pScale);
    ConstantsEvent::dispatchHideCapture(true);
    _showIdleCaptureButtons();
}
