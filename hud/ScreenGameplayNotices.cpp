// Swipes between the shutter's two variants, the first-use tutorial overlays, the notice banner
// (with its location notice, which yields to the others) and the text notice box.
#include "app/ConstantsApp.h"
#include "app/ConstantsEvent.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "hud/ScreenGameplay.h"
#include "photos/PlayerData.h"
#include "qz/assets/AssetManager.h"
#include "qz/assets/Manifest.h"
#include "qz/tween/SceneObjectTween.h"
#include "qz/tween/Tweener.h"
#include "screens/ScreenManager.h"
#include "services/Services.h"
#include "services/location/LocationService.h"

using Manifest::Sprite;
using QZ::Tween::Ease;
using QZ::Tween::Info;
using QZ::Tween::Prop;
using QZ::Tween::SceneObjectTween;

namespace {

// Answers swipes and touches on the HUD and runs its overlays. A swipe flips a mode flag and
// _slide exchanges the two buttons. _setTutorial fades an overlay in and, once it is fully
// visible, raises _flagTutorialMessageShown; the next touch then lets _updateTutorialDismissal
// clear a PlayerData flag and fade it out. Banner notices pass through _onMessage, where
// _flagGPSUnavailable marks the location notice as pinned so that it returns after others. The
// text box is separate and stays until touched.
constexpr float SLIDE_DISTANCE = 200;
// Also the fade time of a notice that _endMessage cuts short.
constexpr float SLIDE_TIME = 0.15f;
constexpr float TUTORIAL_FADE = 0.5f;

// True only in a frame where a finger goes down; a finger held or moved does not count. Both
// update methods below poll it, so one touch can dismiss a tutorial and the text box together.
bool anyTouchBegan() {
    for (const engine::Touch& touch : engine::Input::touches())
        if (touch.phase == engine::TouchPhase::Began) return true;
    return false;
}

}  // namespace

// Moves both buttons the same way along one axis. For LEFT the entering one runs from x = 200 to 0
// and the leaving one ends at -200; for UP the entering one starts at y = -200 and the leaving one
// ends at 200. pWhenOut runs once the leaving button is out, or at once if there is none, so the
// caller's clean-up is not skipped.
void ScreenGameplay::_slide(SceneObjectTween* pEntering, SceneObjectTween* pLeaving, SWIPE pDir,
                            std::function<void()> pWhenOut) {
    const bool alongX = pDir == SWIPE::LEFT || pDir == SWIPE::RIGHT;
    const float start = (pDir == SWIPE::LEFT || pDir == SWIPE::DOWN) ? SLIDE_DISTANCE : -SLIDE_DISTANCE;
    const char* axis = alongX ? "x" : "y";
    if (pEntering) {
        // Set directly, because the button may still stand where its last exit left it.
        alongX ? pEntering->x(start) : pEntering->y(start);
        Info in(pEntering, SLIDE_TIME, Ease::In);
        _tweener->tween(in, {Prop(axis, 0), Prop("alpha", 1)});
    }
    if (pLeaving) {
        Info out(pLeaving, SLIDE_TIME, Ease::In);
        out.complete = std::move(pWhenOut);
        _tweener->tween(out, {Prop(axis, -start), Prop("alpha", 0)});
    } else if (pWhenOut) {
        pWhenOut();
    }
}

void ScreenGameplay::_onSwipe(SWIPE pDir) {
    if (ScreenManager::currentScreen() != this) return;
    const bool sideways = pDir == SWIPE::LEFT || pDir == SWIPE::RIGHT;
    const bool portrait = engine::Screen::width() < engine::Screen::height();
    const bool landscape = engine::Screen::height() < engine::Screen::width();
    // Sideways swipes count in portrait, up and down in landscape. At 1080 × 1920 LEFT passes and
    // UP is dropped; on an exactly square screen neither test holds and every swipe is dropped.
    if (sideways ? !portrait : !landscape) return;

    if (_hudState == HUD_STATE::VIEW) {
        // The mode must not change during a recording: outside video mode the shutter takes a
        // screenshot, so a press would no longer end the recording.
        if (isVideoRecording()) return;
        _isVideoMode = !_isVideoMode;
        if (!_isVideoMode) {
            // The entering buttons are shown before the slide and the leaving ones hidden only
            // after it, so both are visible while they move.
            _show(_photoButtons, true);
            _slide(_pictureButtonTween, _recordButtonTween, pDir, [this] {
                _recording->setVideoButtonsActive(false);
                _show(_videoWidgets().recordTimer, false);
            });
        } else {
            _recording->setVideoButtonsActive(true);
            _show(_videoWidgets().recordTimer, true);
            _slide(_recordButtonTween, _pictureButtonTween, pDir, [this] { _show(_photoButtons, false); });
        }
    } else if (_hudState == HUD_STATE::CAPTURE) {
        _isExternalMode = !_isExternalMode;
        if (!_isExternalMode) {
            _show(_captureButton, true);
            _slide(_captureButtonTween, _externalSelectButtonTween, pDir,
                   [this] { _show(_externalSelectButton, false); });
        } else {
            _show(_externalSelectButton, true);
            _slide(_externalSelectButtonTween, _captureButtonTween, pDir, [this] { _show(_captureButton, false); });
            _setTutorial(PlayerData::flagAddPhotoTutorial, TUTORIAL_TYPE::ADD_PHOTO, Sprite::addphoto_landscape(),
                         Sprite::addphoto_portrait(), true);
        }
    }
}

// Each call passes true as its last argument, so entering a mode whose tutorial is done also
// removes an overlay left from another mode.
void ScreenGameplay::_showTutorial() {
    switch (_hudState) {
        case HUD_STATE::CAPTURE:
            _setTutorial(PlayerData::flagCaptureTutorial, TUTORIAL_TYPE::CAPTURE, Sprite::capturecreate_landscape(),
                         Sprite::capturecreate_portrait(), true);
            break;
        case HUD_STATE::VIEW:
            _setTutorial(PlayerData::flagCameraTutorial, TUTORIAL_TYPE::VIEW, Sprite::cameramode_landscape(),
                         Sprite::cameramode_portrait(), true);
            break;
        case HUD_STATE::MAP:
            _setTutorial(PlayerData::flagMapTutorial, TUTORIAL_TYPE::MAP, Sprite::mapmode_landscape(),
                         Sprite::mapmode_portrait(), true);
            break;
        case HUD_STATE::CAPTURE_PREVIEW: break;
    }
}

// Passes false: once this tutorial is done, the call leaves whatever overlay is on show alone.
void ScreenGameplay::_onARTutorial() {
    _setTutorial(PlayerData::flagSelectTutorial, TUTORIAL_TYPE::AR_PREVIEW, Sprite::AR_selection_landscape(),
                 Sprite::AR_selection_portrait(), false);
}

namespace {

// Finds the picture from the type alone, for _fitTutorial. The pairs must match those passed to
// _setTutorial, or an overlay would change its subject when it is fitted again.
const Manifest::Data::SpriteIndex& tutorialSprite(TUTORIAL_TYPE pType, bool pLandscape) {
    switch (pType) {
        case TUTORIAL_TYPE::CAPTURE:
            return pLandscape ? Sprite::capturecreate_landscape() : Sprite::capturecreate_portrait();
        case TUTORIAL_TYPE::ADD_PHOTO: return pLandscape ? Sprite::addphoto_landscape() : Sprite::addphoto_portrait();
        case TUTORIAL_TYPE::MAP: return pLandscape ? Sprite::mapmode_landscape() : Sprite::mapmode_portrait();
        case TUTORIAL_TYPE::VIEW: return pLandscape ? Sprite::cameramode_landscape() : Sprite::cameramode_portrait();
        case TUTORIAL_TYPE::AR_PREVIEW:
            return pLandscape ? Sprite::AR_selection_landscape() : Sprite::AR_selection_portrait();
    }
    return Sprite::NONE();
}

}  // namespace

void ScreenGameplay::_fitTutorial() {
    if (!_tutorialImage) return;
    const bool landscape = _isLandscape();
    _tutorialImage->sprite(QZ::AssetManager::getSprite(tutorialSprite(_tutorialType, landscape)));
    _tutorialImage->sceneObject().transform().localPosition(landscape ? TUT_POS_LANDSCAPE : TUT_POS_PORTRAIT);
    // Comes after the sprite is set, since the size is taken from it and the two orientations have
    // pictures of their own.
    _tutorialImage->setNativeSize();
}

// pFlag is true while the tutorial has still to be seen. When it is false, pDisableGoIfFalse
// decides whether the overlay is hidden or left as it is.
void ScreenGameplay::_setTutorial(bool pFlag, TUTORIAL_TYPE pTutType,
                                  const Manifest::Data::SpriteIndex& pLandscapeSprite,
                                  const Manifest::Data::SpriteIndex& pPortraitSprite, bool pDisableGoIfFalse) {
    if (!_tutorialImage) return;
    if (pFlag) {
        const bool landscape = _isLandscape();
        _tutorialImage->sprite(QZ::AssetManager::getSprite(landscape ? pLandscapeSprite : pPortraitSprite));
        _tutorialImage->sceneObject().transform().localPosition(landscape ? TUT_POS_LANDSCAPE : TUT_POS_PORTRAIT);
        _tutorialImage->setNativeSize();
        _show(_tutorialImage, true);
        _tutorialType = pTutType;
        if (_tutorialTween) {
            Info info(_tutorialTween, TUTORIAL_FADE, Ease::Out);
            // Raised only when the fade-in ends, so a touch during that half second does not
            // dismiss an overlay the user has hardly seen.
            info.complete = [this] { _flagTutorialMessageShown = true; };
            _tweener->tween(info, {Prop("alpha", 1)});
        }
    } else if (pDisableGoIfFalse) {
        _show(_tutorialImage, false);
    }
}

// Which flag to clear follows from the mode and the flags still set, not from _tutorialType, so
// the order of the tests matters. In capture mode with the capture tutorial done, a touch clears
// the add-photo flag if the import button is up and that flag is set; otherwise it clears the
// selection flag.
void ScreenGameplay::_updateTutorialDismissal() {
    if (!_flagTutorialMessageShown || !anyTouchBegan()) return;
    switch (_hudState) {
        case HUD_STATE::MAP: PlayerData::flagMapTutorial = false; break;
        case HUD_STATE::VIEW:
            if (PlayerData::flagCameraTutorial) PlayerData::flagCameraTutorial = false;
            else PlayerData::flagSelectTutorial = false;
            break;
        case HUD_STATE::CAPTURE:
            if (PlayerData::flagCaptureTutorial) PlayerData::flagCaptureTutorial = false;
            else if (PlayerData::flagAddPhotoTutorial && _isExternalMode) PlayerData::flagAddPhotoTutorial = false;
            else PlayerData::flagSelectTutorial = false;
            break;
        case HUD_STATE::CAPTURE_PREVIEW: break;
    }
    // Lowered before the fade-out, or a second touch during it would clear the next flag in line
    // as well.
    _flagTutorialMessageShown = false;
    if (_tutorialTween) {
        Info info(_tutorialTween, TUTORIAL_FADE, Ease::Out);
        info.complete = [this] { _show(_tutorialImage, false); };
        _tweener->tween(info, {Prop("alpha", 0)});
    }
}

// Leaves the notice fully visible and starts no fade; that is up to the caller. A fade still
// running is stopped first, as it would go on dimming the new picture.
void ScreenGameplay::_showMessage(const Manifest::Data::SpriteIndex& pMessage) {
    if (!_infoText) return;
    _show(_infoText, true);
    if (_infoTextTween) _tweener->stop(_infoTextTween);
    _infoText->sprite(QZ::AssetManager::getSprite(pMessage));
    _infoText->setNativeSize();
    if (_infoTextTween) _infoTextTween->alpha(1);
}

namespace {

// Where the device has no source of position at all, the notice says how to give it one; else it
// says that the position is not coming.
const Manifest::Data::SpriteIndex& locationNotice() {
    return services::Services::location().noSource() ? Sprite::notification_nolocationsource()
                                                     : Sprite::notification_GPSunavailable();
}

}  // namespace

// The location notice stays while there is no position, but yields the box to every other notice:
// that one shows and fades as usual, and the location notice comes back after it.
void ScreenGameplay::_onMessage(const Manifest::Data::SpriteIndex& pMessage) {
    // This sprite serves as a signal: GPS_UNAVAILABLE decides whether it pins the location notice
    // or takes it down.
    if (pMessage == Sprite::notification_GPSunavailable()) {
        if (ConstantsApp::GPS_UNAVAILABLE) {
            // Already pinned: showing it again would cut off another notice that has the box for
            // the moment.
            if (_flagGPSUnavailable) return;
            _showMessage(locationNotice());
            _flagGPSUnavailable = true;
        } else {
            _show(_infoText, false);
            _flagGPSUnavailable = false;
        }
        return;
    }
    _showMessage(pMessage);
    if (_infoTextTween) {
        Info info(_infoTextTween, 1, Ease::Linear, 1);
        info.complete = [this] {
            // Tested when the fade ends, not when it starts, as the position may have returned in
            // between.
            if (_flagGPSUnavailable) _showMessage(locationNotice());
        };
        _tweener->tween(info, {Prop("alpha", 0)});
    }
}

void ScreenGameplay::_endMessage(const Manifest::Data::SpriteIndex& pMessage) {
    // With the location notice pinned nothing is cut short: the fade started below has no
    // completion step that would bring that notice back.
    if (!_infoText || !_infoTextTween || _flagGPSUnavailable) return;
    // Compares the sprite on show, so a newer notice that has taken the box is left to run its own
    // time.
    if (!_infoText->sprite() || _infoText->sprite() != QZ::AssetManager::getSprite(pMessage)) return;
    _tweener->stop(_infoTextTween);
    _tweener->tween(Info(_infoTextTween, SLIDE_TIME, Ease::Linear), {Prop("alpha", 0)});
}

// Does not say whether the position was lost or found; _onMessage reads that from GPS_UNAVAILABLE.
void ScreenGameplay::_onGPSUpdate() { ConstantsEvent::dispatchHUDMessage(Sprite::notification_GPSunavailable()); }

// Has no timer: the text stays until a touch reaches _updateNotificationBox, and a newer text
// replaces it.
void ScreenGameplay::_displayNotification(const std::string& pMessage) {
    if (_notificationText) _notificationText->text(pMessage);
    _show(_notificationBackground, true);
}

void ScreenGameplay::_updateNotificationBox() {
    if (_notificationBackground && _notificationBackground->activeSelf() && anyTouchBegan())
        _show(_notificationBackground, false);
}
