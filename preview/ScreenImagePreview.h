#pragma once
// The full-screen view of one saved photo, opened by the world for the uid it wrote to the
// blackboard ("string_preview_image"). The photo shows large with its neighbours in the photo
// list waiting one canvas width to either side; a sideways drag browses the list. Below it the
// date line (three drag wheels: month, day, year), the place, the coordinates and the time, and
// above it the close, star, save-to-gallery, delete and map buttons. A photo imported from the
// gallery can be re-dated with the wheels; on release the photo is filed under the new date and
// the screen follows it to its new place in the list.
//
// The screen animates in and out on unscaled time; while it does, touches and the back key are
// ignored (the buttons are not). When it has animated out it raises IMAGE_PREVIEW_CLOSE, and the
// controller closes it. A uid that names no photo closes it at once.
//
// The work is split by concern: ScreenImagePreview.cpp (opening, layout, details, the buttons),
// ScreenImagePreviewWheels.cpp (the date wheels), ScreenImagePreviewGestures.cpp (touches,
// swipes, slides).
#include <array>
#include <chrono>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/FrameRoutine.h"
#include "photos/PhotoData.h"
#include "qz/utils/SpriteIndex.h"
#include "screens/ScreenBase.h"

namespace engine {
class AspectRatioFitter;
class HorizontalLayout;
class Image;
class RawImage;
struct Sprite;
class TextLabel;
struct Touch;
class UiRect;
}  // namespace engine

namespace QZ::Tween {
class SceneObjectTween;
}

class ScreenImagePreview : public ScreenBase {
public:
    // The star button's sprite: [0] not starred, [1] starred (template field "starStates", two
    // sprite paths).
    std::array<std::shared_ptr<engine::Sprite>, 2> starStates;

    // One wheel step is this far (canvas units); a step happens past half of it.
    static constexpr int DATE_DRAG_VERT = 80;
    // Label travel per unit of pointer travel.
    static constexpr float DATE_SCROLL_SPEED = 1.0f;
    // A release faster than this (pixels per second) is a flick.
    static constexpr float FLICK_SPEED = 20.0f;
    // The date line's height while a wheel is dragged, so the wheel's labels fit inside it.
    static constexpr float DATE_DRAG_HEIGHT = 240.0f;

    // Button operations of the template.
    void onQuitButton();
    void onStarButton();
    void onSaveButton();
    void onDeleteButton();
    void onMapButton();

    // What the screen shows and how far it is; for the controller's and the tests' questions.
    int photoIndex() const { return _photoIndex; }
    const std::shared_ptr<PhotoData>& currentPhoto() const { return _currentPhoto; }
    bool isAnimating() const { return _flagAnimating; }
    bool isSliding() const { return _flagTweening; }
    bool isDragging() const { return _flagDragging; }
    bool isDraggingWheel() const { return _flagDraggingDay || _flagDraggingMonth || _flagDraggingYear; }
    bool canChangeDate() const { return _canChangeDate; }
    std::chrono::local_seconds customDate() const { return _customDate; }
    int dayValue() const { return _dayInt; }
    int monthValue() const { return _monthInt; }
    int yearValue() const { return _yearInt; }
    bool isTimelineTutorialShown() const { return _flagTimelineTutMessageShown; }
    bool isChangeDateTutorialShown() const { return _flagChangeDateTutMessageShown; }

    void readFields(const nlohmann::json& fields) override;

protected:
    void _init() override;
    void _update(float dt) override;
    void _dispose() override;
    bool _runOperation(std::string_view pOperation) override;

private:
    // Opening and layout (ScreenImagePreview.cpp).
    void _findObjects();
    void _onRotate(glm::vec2 pRes);
    void _updateScreen();
    void _setImages();
    void _showPhoto(engine::RawImage* pImage, const std::string& pUid);
    void _setDetailText();
    void _setStarState();
    void _showTutorial();
    void _showTutorialSprite();
    void _showNotice(const Manifest::Data::SpriteIndex& pSprite);
    void _doOutro();
    QZ::Tween::Info _zoomInfo();
    // Once the screen is on its way out (or never had a photo) the buttons do nothing: a second
    // delete would take a photo the user no longer sees.
    bool _acceptsButtons() const { return !_closedAtOnce && !_flagClosing; }
    void _fade(QZ::Tween::SceneObjectTween* pTarget, float pAlpha, float pDuration, float pDelay,
               QZ::Tween::EaseDelegate pEase);
    engine::FrameRoutine TakeScreenshotAndSave();
    bool _isLandscape() const;

    // Date wheels (ScreenImagePreviewWheels.cpp).
    void _findWheels();
    void _rebuildDayText();
    void _rebuildMonthText();
    void _rebuildYearText();
    void _setDateDraggersActive(bool pDay, bool pMonth, bool pYear);
    // Starts a wheel drag when the touch is on one of the wheels' hit areas.
    bool _startDateDrag(glm::vec2 pPosition);
    void _updateDateDrag();
    void _moveDay(float pPointerY);
    void _moveMonth(float pPointerY);
    void _moveYear(float pPointerY);
    void _commitDate();
    void _fadeWheels(float pAlpha, float pDuration);

    // Gestures (ScreenImagePreviewGestures.cpp).
    void _updateBrowseDrag();
    void _startTouch(const engine::Touch& pTouch);
    void _dismissTutorial();
    int _getSwipeDir(int pID) const;
    void _finishSwipe(bool returnToCenter);
    void _fadeDetails(float pAlpha, float pDuration);
    void _resetData();
    // Screen pixels to canvas units and back, so that what is dragged follows the finger exactly
    // on any screen.
    float _toCanvas(float pPixels) const;
    float _toPixels(float pUnits) const;

    // The photos browsed, in the library's order: every photo, or the group of one spot the map
    // opened the preview on.
    std::vector<std::shared_ptr<PhotoData>> _browsed;
    bool _browsingGroup = false;
    std::unordered_set<std::string> _group;
    void _gatherBrowsed();
    // Again from the library, after a re-dating moved a photo or a deletion took one.
    void _refreshBrowsed();
    // The record shown and its place in _browsed.
    std::shared_ptr<PhotoData> _currentPhoto;
    int _photoIndex = 0;
    bool _closedAtOnce = false;
    // The outro has begun: the screen closes when it ends.
    bool _flagClosing = false;

    engine::RawImage* _previewImage = nullptr;
    engine::RawImage* _nextImage = nullptr;
    engine::RawImage* _lastImage = nullptr;
    QZ::Tween::SceneObjectTween* _imageTween = nullptr;
    engine::Image* _starImage = nullptr;

    engine::UiRect* _date = nullptr;
    engine::HorizontalLayout* _dateLayout = nullptr;
    engine::TextLabel* _gps = nullptr;
    engine::TextLabel* _place = nullptr;
    engine::TextLabel* _time = nullptr;
    // The template's sizes of the place and coordinates, which long texts are fitted down from.
    int _placeFontSize = 38;
    int _gpsFontSize = 30;
    QZ::Tween::SceneObjectTween* _gpsTween = nullptr;
    QZ::Tween::SceneObjectTween* _placeTween = nullptr;
    QZ::Tween::SceneObjectTween* _timeTween = nullptr;
    QZ::Tween::SceneObjectTween* _dayTween = nullptr;
    QZ::Tween::SceneObjectTween* _monthTween = nullptr;
    QZ::Tween::SceneObjectTween* _yearTween = nullptr;

    engine::UiRect* _topButtons = nullptr;
    QZ::Tween::SceneObjectTween* _buttonClose = nullptr;
    QZ::Tween::SceneObjectTween* _buttonDelete = nullptr;
    QZ::Tween::SceneObjectTween* _buttonDownload = nullptr;
    QZ::Tween::SceneObjectTween* _buttonMap = nullptr;
    QZ::Tween::SceneObjectTween* _buttonStar = nullptr;

    QZ::Tween::SceneObjectTween* _background = nullptr;
    QZ::Tween::SceneObjectTween* _bottomBar = nullptr;
    engine::Image* _bottomBarImage = nullptr;
    engine::AspectRatioFitter* _bottomAspect = nullptr;
    QZ::Tween::SceneObjectTween* _pips1 = nullptr;
    QZ::Tween::SceneObjectTween* _pips2 = nullptr;
    QZ::Tween::SceneObjectTween* _pips3 = nullptr;

    engine::Image* _infoText = nullptr;
    QZ::Tween::SceneObjectTween* _infoTextTween = nullptr;
    engine::Image* _tutorialImage = nullptr;
    QZ::Tween::SceneObjectTween* _tutorialTween = nullptr;

    bool _flagAnimating = false;
    bool _flagTimelineTutMessageShown = false;
    bool _flagChangeDateTutMessageShown = false;
    // The overlay is fading in and becomes the one shown when that ends.
    bool _tutorialShowing = false;
    // Which overlay is up or coming up: the timeline one, else the change-date one.
    bool _tutorialTimeline = true;

    // Date wheels: label k shows the value current + (2 - k); label 2 is the centre.
    std::vector<engine::TextLabel*> _day, _month, _year;
    bool _canChangeDate = false;
    std::chrono::local_seconds _customDate{};
    int _dayInt = 1, _monthInt = 1, _yearInt = 2000;
    bool _flagDraggingDay = false;
    bool _flagDraggingMonth = false;
    bool _flagDraggingYear = false;

    // Gestures.
    bool _flagDragging = false;
    bool _flagTweening = false;
    int _currentTouch = -1;
    glm::vec2 _startPos{0};
};
