// The preview's touches, read each frame: a touch that begins on a date wheel of a re-datable
// photo drags the wheel; any other drags the row of photos sideways, and on release the row
// slides on to the neighbour (past a quarter of the screen, or flicked) or springs back.
#include <algorithm>
#include <cmath>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiRect.h"
#include "photos/PlayerData.h"
#include "preview/ScreenImagePreview.h"
#include "qz/tween/SceneObjectTween.h"

using QZ::Tween::Ease;
using QZ::Tween::Info;
using QZ::Tween::Prop;

namespace {

constexpr float DETAIL_FADE = 0.3f;
constexpr float SLIDE_TIME = 0.25f;
constexpr float TUTORIAL_FADE = 0.5f;
// How far the row must be dragged, as a share of the canvas width, to go on without a flick.
constexpr float SWIPE_SHARE = 0.25f;

}  // namespace

void ScreenImagePreview::_update(float dt) {
    ScreenBase::_update(dt);
    if (_closedAtOnce || _flagAnimating) return;
    if (engine::Input::backKeyPressed()) {
        _doOutro();
        return;
    }
    if (_flagDragging) {
        _updateBrowseDrag();
        return;
    }
    if (isDraggingWheel()) {
        _updateDateDrag();
        return;
    }
    const auto& touches = engine::Input::touches();
    const auto began = std::find_if(touches.begin(), touches.end(),
                                    [](const engine::Touch& t) { return t.phase == engine::TouchPhase::Began; });
    if (began == touches.end() || _flagTweening) return;
    _startTouch(*began);
}

void ScreenImagePreview::_startTouch(const engine::Touch& pTouch) {
    _dismissTutorial();
    _fadeDetails(0, DETAIL_FADE);
    const bool wheel = _canChangeDate && _startDateDrag(pTouch.position);
    if (!wheel) {
        _flagDragging = true;
        _fadeWheels(0, DETAIL_FADE);
    }
    _currentTouch = pTouch.fingerId;
    _startPos = pTouch.position;
}

void ScreenImagePreview::_dismissTutorial() {
    if (!_flagTimelineTutMessageShown && !_flagChangeDateTutMessageShown) return;
    if (_flagTimelineTutMessageShown) PlayerData::flagPreviewTutorial = false;
    if (_flagChangeDateTutMessageShown) PlayerData::flagChangeDateTutorial = false;
    _flagTimelineTutMessageShown = false;
    _flagChangeDateTutMessageShown = false;
    if (!_tutorialTween) return;
    _tweener->tween(Info(_tutorialTween, TUTORIAL_FADE, Ease::Out), {Prop("alpha", 0)})->onComplete([this] {
        if (_tutorialImage) _tutorialImage->sceneObject().setActive(false);
    });
}

void ScreenImagePreview::_updateBrowseDrag() {
    const engine::Touch* touch = engine::Input::touchByFinger(_currentTouch);
    // A touch the system took away is no decision of the user's: the row goes back.
    if (!touch || touch->phase == engine::TouchPhase::Canceled) {
        _finishSwipe(true);
        return;
    }
    if (touch->phase == engine::TouchPhase::Ended) {
        const float x = _imageTween ? _imageTween->x() : 0.0f;
        const int direction = _getSwipeDir(_currentTouch);
        const int last = static_cast<int>(_browsed.size()) - 1;
        if ((x < -SWIPE_SHARE * _canvasWidth || direction == -1) && _photoIndex < last) {
            ++_photoIndex;
            _finishSwipe(false);
        } else if ((x > SWIPE_SHARE * _canvasWidth || direction == 1) && _photoIndex > 0) {
            --_photoIndex;
            _finishSwipe(false);
        } else {
            _finishSwipe(true);
        }
        return;
    }
    if (touch->phase == engine::TouchPhase::Moved && _imageTween)
        _imageTween->x(_toCanvas(touch->position.x - _startPos.x));
}

int ScreenImagePreview::_getSwipeDir(int pID) const {
    const engine::Touch* touch = engine::Input::touchByFinger(pID);
    if (!touch) return 0;
    const float dx = touch->deltaPosition.x;
    // No time passed and some distance is a flick; no distance at all is none.
    const float speed = std::abs(dx) / touch->deltaTime;
    if (!(speed > FLICK_SPEED)) return 0;
    return dx < 0 ? -1 : 1;
}

void ScreenImagePreview::_fadeDetails(float pAlpha, float pDuration) {
    for (QZ::Tween::SceneObjectTween* t : {_gpsTween, _placeTween, _timeTween})
        _fade(t, pAlpha, pDuration, 0, Ease::Linear);
}

void ScreenImagePreview::_finishSwipe(bool returnToCenter) {
    _flagDragging = false;
    _flagTweening = true;
    if (!_imageTween) {
        if (!returnToCenter) _resetData();
        _flagTweening = false;
        return;
    }
    if (returnToCenter) {
        _fadeWheels(1, DETAIL_FADE);
        _fadeDetails(1, DETAIL_FADE);
        _tweener->tween(Info(_imageTween, SLIDE_TIME, Ease::In), {Prop("x", 0)})->onComplete([this] {
            _flagTweening = false;
        });
        return;
    }
    const float target = _imageTween->x() < 0 ? -_canvasWidth : _canvasWidth;
    _tweener->tween(Info(_imageTween, SLIDE_TIME, Ease::In), {Prop("x", target)})->onComplete([this] {
        // Back to the middle in the same step as the images are loaded for the new index, so
        // the swap does not show.
        _imageTween->x(0);
        if (!_flagClosing) {
            _fadeWheels(1, DETAIL_FADE);
            _fadeDetails(1, DETAIL_FADE);
        }
        _resetData();
        _flagTweening = false;
    });
}

void ScreenImagePreview::_resetData() {
    const auto& photos = _browsed;
    if (photos.empty()) return;
    _photoIndex = std::clamp(_photoIndex, 0, static_cast<int>(photos.size()) - 1);
    _currentPhoto = photos[static_cast<size_t>(_photoIndex)];
    QZ::Cloud::set(CLOUD::STRING_PREVIEW_IMAGE, std::string(_currentPhoto->uid));
    _setImages();
    _setDetailText();
    _setStarState();
}

float ScreenImagePreview::_toCanvas(float pPixels) const {
    const engine::UiRect* rect = getComponent<engine::UiRect>();
    const engine::Canvas* canvas = rect ? rect->canvas() : nullptr;
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    return scale > 0 ? pPixels / scale : pPixels;
}

float ScreenImagePreview::_toPixels(float pUnits) const {
    const engine::UiRect* rect = getComponent<engine::UiRect>();
    const engine::Canvas* canvas = rect ? rect->canvas() : nullptr;
    return pUnits * (canvas ? canvas->scaleFactor() : 1.0f);
}
