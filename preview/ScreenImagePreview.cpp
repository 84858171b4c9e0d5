/*
 * Runs the full-screen view of one saved photo, from opening to closing. _init takes the photo's
 * uid from QZ::Cloud, gathers the photos to browse, collects the scene objects, then fades and
 * zooms everything in. STRING_PREVIEW_IMAGE in the Cloud says which photo is on screen, while
 * _photoIndex is a place in _browsed, from which the neighbours come; a delete has to bring the
 * two back together. _updateScreen lays everything out for the current orientation and refills
 * images and texts, at opening and at each resolution change. The button handlers act only while
 * _acceptsButtons allows it, and leaving goes through _doOutro, which dispatches the close event
 * when its zoom ends.
 */
#include "preview/ScreenImagePreview.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "app/ConstantsEvent.h"
#include "app/Deployment.h"
#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/input/Screen.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/HorizontalLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "photos/PhotoManager.h"
#include "photos/PlayerData.h"
#include "photos/SortableDateTime.h"
#include "preview/LineFit.h"
#include "qz/assets/AssetManager.h"
#include "qz/assets/Manifest.h"
#include "qz/tween/SceneObjectTween.h"
#include "qz/utils/Calendar.h"
#include "qz/utils/Culture.h"
#include "services/Services.h"
#include "services/device/Analytics.h"
#include "services/gallery/Gallery.h"

ENGINE_COMPONENT(ScreenImagePreview);

using QZ::Tween::Ease;
using QZ::Tween::Info;
using QZ::Tween::Prop;
using QZ::Tween::SceneObjectTween;

namespace {

// The fades wait this long and then take FADE_TIME, 0.3 + 0.2 = 0.5, so they end together with the
// zoom, which is given no delay and takes ZOOM_TIME.
constexpr float INTRO_DELAY = 0.3f;
constexpr float FADE_TIME = 0.2f;
constexpr float ZOOM_TIME = 0.5f;
constexpr float BACKDROP_ALPHA = 0.7f;
constexpr float TUTORIAL_FADE_TIME = 0.5f;
// Passed as the delay of the notice's fade, so a notice stays at full alpha for 1.0 and is gone
// after 1.0 + 1.0 = 2.0.
constexpr float NOTICE_HOLD = 1.0f;
constexpr float NOTICE_FADE = 1.0f;
constexpr float SAVE_BLINK = 0.2f;
// The neighbours' and the photo's local y, by orientation.
constexpr float IMAGE_Y_PORTRAIT = 60.0f;
constexpr float IMAGE_Y_LANDSCAPE = 90.0f;
// The row of images zooms and slides in sequences of its own, so a slide started by a button
// during the intro (a delete) cannot cut the zoom short and leave the screen half open, and the
// outro's zoom always reaches its end and closes the screen.
constexpr std::string_view ZOOM_THREAD = "zoom";

// Gets or creates, so asking twice for the same object yields the same tween. Null passes through,
// which lets a lookup result be handed in untested.
SceneObjectTween* tweenOn(engine::SceneObject* pObject) {
    if (!pObject) return nullptr;
    if (auto* existing = pObject->getComponent<SceneObjectTween>()) return existing;
    return pObject->addComponent<SceneObjectTween>();
}

template <class T> T* componentOf(engine::SceneObject* pObject) {
    return pObject ? pObject->getComponent<T>() : nullptr;
}

// Null stands both for a null component and for an object without a UiRect, so one test at the
// caller covers the two.
engine::UiRect* rectOf(const engine::Component* pComponent) {
    return pComponent ? pComponent->getComponent<engine::UiRect>() : nullptr;
}

// Takes effect at once, without the tweener; _fade is the animated counterpart.
void setAlpha(SceneObjectTween* pTween, float pAlpha) {
    if (pTween) pTween->alpha(pAlpha);
}

// Shows pHead + pTail on the label's one line (preview/LineFit.h): smaller, down to a size that
// still reads, and cut short with an ellipsis if it must be (the tail, the coordinates, stays).
void fitLine(engine::TextLabel* pLabel, int pFontSize, const std::string& pHead, const std::string& pTail = {}) {
    // preview::fitLine lowers this to the starting size when that is smaller: a label set at 20 is
    // measured at 20 only, and cut if it is still too wide.
    constexpr int SMALLEST = 24;
    if (!pLabel) return;
    engine::UiRect* rect = rectOf(pLabel);
    // Without a rect there is no width to fit, so the text is shown whole at the size asked for.
    if (!rect) {
        pLabel->fontSize(pFontSize);
        pLabel->text(pHead + pTail);
        return;
    }
    // Each measurement writes its trial size and text into the label itself, because
    // preferredWidth reads them from there.
    const preview::FittedLine fitted = preview::fitLine(pHead, pTail, rect->size().x, pFontSize, SMALLEST,
                                                        [pLabel](const std::string& text, int size) {
                                                            pLabel->fontSize(size);
                                                            pLabel->text(text);
                                                            return pLabel->preferredWidth();
                                                        });
    // The label still holds the last trial, which need not be the winner. If 32 fits and 33 does
    // not, halving between 24 and 40 tries 32, 36, 34 and 33, so 32 has to be set again here.
    pLabel->fontSize(fitted.fontSize);
    pLabel->text(fitted.text);
}

// Both anchors get y 0.5, so only the horizontal span varies; whatever vertical anchors the rect
// had are overwritten.
void setAnchorsX(engine::UiRect* pRect, float pMin, float pMax) {
    if (!pRect) return;
    pRect->anchorMin({pMin, 0.5f});
    pRect->anchorMax({pMax, 0.5f});
}

}  // namespace

void ScreenImagePreview::readFields(const nlohmann::json& fields) {
    ScreenBase::readFields(fields);
    // Entry 0 is the plain star and entry 1 the starred one, as _setStarState picks them. Surplus
    // entries are ignored, and an entry that is not a string leaves its slot as it was.
    if (auto it = fields.find("starStates"); it != fields.end() && it->is_array())
        for (size_t i = 0; i < starStates.size() && i < it->size(); ++i)
            if ((*it)[i].is_string()) starStates[i] = engine::SpriteLoader::load((*it)[i].get<std::string>());
}

// The order matters: _gatherBrowsed needs _currentPhoto, the alphas can be zeroed only once the
// objects are found, and _updateScreen needs the index and the stored font sizes.
void ScreenImagePreview::_init() {
    ScreenBase::_init();

    const std::string uid = QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE);
    _currentPhoto = PlayerData::GetPhotoData(uid);
    if (!_currentPhoto) {
        // Only the world opens this screen, and only for a saved photo; a stale uid (the photo
        // deleted meanwhile) must not leave the app paused behind an empty screen.
        engine::Log::info("[ScreenImagePreview](_init) no photo with uid " + engine::quoteForLog(uid) +
                          ": closing the preview");
        // Makes _doOutro return at once, so the close event dispatched below is not followed by a
        // second one from there.
        _closedAtOnce = true;
        // Not drawn in the frame before it goes.
        sceneObject().setActive(false);
        ConstantsEvent::dispatchFlow(FLOW_EVENT::IMAGE_PREVIEW_CLOSE);
        return;
    }
    _gatherBrowsed();
    // Compares shared pointers, not uids, so it relies on GetPhotoData handing out the very
    // records that PlayerData::photos holds.
    _photoIndex = static_cast<int>(std::find(_browsed.begin(), _browsed.end(), _currentPhoto) - _browsed.begin());

    _findObjects();
    // A first place to either side; _updateScreen sets both again once it has measured the parent
    // and knows the orientation.
    if (_nextImage) _nextImage->transform().localPosition({_canvasWidth, IMAGE_Y_PORTRAIT, 0});
    if (_lastImage) _lastImage->transform().localPosition({-_canvasWidth, IMAGE_Y_PORTRAIT, 0});

    // Everything that fades in starts invisible.
    if (_background) _background->color({0, 0, 0, 0});
    setAlpha(_background, 0);
    for (SceneObjectTween* t : {_bottomBar, _pips1, _pips2, _pips3, _gpsTween, _placeTween, _timeTween, _buttonClose,
                                _buttonDelete, _buttonDownload, _buttonMap, _buttonStar})
        setAlpha(t, 0);

    _findWheels();
    // The notice and the tutorial are hidden here but are absent from the fade-in below:
    // _showNotice and _showTutorial raise them when there is something to show.
    for (SceneObjectTween* t : {_dayTween, _monthTween, _yearTween, _infoTextTween, _tutorialTween}) setAlpha(t, 0);
    _setStarState();

    // Stays up until the zoom completes. Meanwhile the neighbours are transparent, so only the
    // chosen photo is seen growing from scale 0.
    _flagAnimating = true;
    for (engine::RawImage* image : {_nextImage, _lastImage})
        if (image) image->color({1, 1, 1, 0});
    if (_imageTween) _imageTween->scale(0);

    _fade(_background, BACKDROP_ALPHA, FADE_TIME, INTRO_DELAY, Ease::Out);
    for (SceneObjectTween* t :
         {_bottomBar, _pips1, _pips2, _pips3, _dayTween, _monthTween, _yearTween, _gpsTween, _placeTween, _timeTween,
          _buttonClose, _buttonDelete, _buttonDownload, _buttonMap, _buttonStar})
        _fade(t, 1, FADE_TIME, INTRO_DELAY, Ease::Out);
    if (_imageTween) {
        _tweener->tween(_zoomInfo(), {Prop("scale", 1)})->onComplete([this] {
            for (engine::RawImage* image : {_nextImage, _lastImage})
                if (image) image->color({1, 1, 1, 1});
            _flagAnimating = false;
        });
    } else {
        // With no row to zoom, no completion would ever lower the flag, so it is lowered here.
        _flagAnimating = false;
    }

    _setDateDraggersActive(false, false, false);
    // Has to run before _showTutorial: _setDetailText, called inside, decides _canChangeDate,
    // which picks the tutorial.
    _updateScreen();
    _showTutorial();
    // Paired with the unsubscribe in _dispose. The early return for a stale uid leaves before this
    // point.
    ConstantsEvent::eventResolutionChanged.subscribe(this, &ScreenImagePreview::_onRotate);
    services::Services::analytics().logEvent("photo_preview_opened");
}

// Children are looked up by name, and the helpers turn a null lookup into a null member. That is
// why the rest of the class tests these members before use.
void ScreenImagePreview::_findObjects() {
    auto find = [this](std::string_view name) { return _findChild(name); };
    engine::SceneObject* images = find("Images");
    _imageTween = tweenOn(images);
    _previewImage = componentOf<engine::RawImage>(find("PreviewImage"));
    _nextImage = componentOf<engine::RawImage>(find("NextImage"));
    _lastImage = componentOf<engine::RawImage>(find("LastImage"));

    if (engine::SceneObject* date = find("DateText")) {
        _date = date->getComponent<engine::UiRect>();
        _dateLayout = date->getComponent<engine::HorizontalLayout>();
    }
    _gps = componentOf<engine::TextLabel>(find("GPSText"));
    _place = componentOf<engine::TextLabel>(find("PlaceText"));
    _time = componentOf<engine::TextLabel>(find("DayTimeText"));
    _gpsTween = tweenOn(_gps ? &_gps->sceneObject() : nullptr);
    _placeTween = tweenOn(_place ? &_place->sceneObject() : nullptr);
    _timeTween = tweenOn(_time ? &_time->sceneObject() : nullptr);
    // The scene's own sizes are kept because fitLine changes the label's. Starting from the
    // label's current size instead would let a long name shrink the text for good.
    if (_place) _placeFontSize = _place->fontSize();
    if (_gps) _gpsFontSize = _gps->fontSize();

    _topButtons = componentOf<engine::UiRect>(find("TopButtons"));
    _buttonClose = tweenOn(find("ButtonClose"));
    _buttonDelete = tweenOn(find("ButtonDelete"));
    _buttonDownload = tweenOn(find("ButtonDownload"));
    _buttonMap = tweenOn(find("ButtonMap"));
    engine::SceneObject* star = find("ButtonStar");
    _buttonStar = tweenOn(star);
    _starImage = componentOf<engine::Image>(star);

    _background = tweenOn(find("Image"));
    engine::SceneObject* bar = find("BottomBar");
    _bottomBar = tweenOn(bar);
    _bottomBarImage = componentOf<engine::Image>(bar);
    _bottomAspect = componentOf<engine::AspectRatioFitter>(bar);
    _pips1 = tweenOn(find("pip1"));
    _pips2 = tweenOn(find("pip2"));
    _pips3 = tweenOn(find("pip3"));

    engine::SceneObject* info = find("InfoText");
    _infoText = componentOf<engine::Image>(info);
    _infoTextTween = tweenOn(info);
    engine::SceneObject* tutorial = find("PreviewTutorialOverlay");
    _tutorialImage = componentOf<engine::Image>(tutorial);
    _tutorialTween = tweenOn(tutorial);
}

// A null target is skipped, so the lists of tweens in the intro and outro can hold objects the
// scene lacks.
void ScreenImagePreview::_fade(SceneObjectTween* pTarget, float pAlpha, float pDuration, float pDelay,
                               QZ::Tween::EaseDelegate pEase) {
    if (pTarget) _tweener->tween(Info(pTarget, pDuration, pEase, pDelay), {Prop("alpha", pAlpha)});
}

// A square screen counts as portrait.
bool ScreenImagePreview::_isLandscape() const { return engine::Screen::width() > engine::Screen::height(); }

// The size passed in is ignored; _updateScreen reads the sizes itself.
void ScreenImagePreview::_onRotate(glm::vec2) { _updateScreen(); }

// Writes absolute values for either orientation rather than offsets, so it can run any number of
// times and in any sequence of rotations.
void ScreenImagePreview::_updateScreen() {
    // Comes first, as the neighbours' places and the scale in _showPhoto depend on it. Without a
    // parent rect the last known size stays.
    if (engine::UiRect* area = rectOf(this) ? rectOf(this)->parentRect() : nullptr) {
        _canvasWidth = area->size().x;
        _canvasHeight = area->size().y;
    }
    const bool landscape = _isLandscape();

    if (engine::UiRect* info = rectOf(_infoText))
        info->anchoredPosition({info->anchoredPosition().x, landscape ? 255.0f : 570.0f});
    if (landscape) {
        setAnchorsX(_date, 0.1f, 0.65f);
        setAnchorsX(rectOf(_place), 0.1f, 0.9f);
    } else {
        setAnchorsX(_date, 0.162f, 1.0f);
        setAnchorsX(rectOf(_place), 0.162f, 0.791f);
    }
    // In landscape the coordinates share the place label's line instead, see _setDetailText.
    if (_gps) _gps->sceneObject().setActive(!landscape);

    engine::SceneObject& self = sceneObject();
    if (engine::UiRect* close = rectOf(_buttonClose)) {
        // Its place is kept relative to its new parent's corner.
        const glm::vec2 at = close->anchoredPosition();
        // In landscape the button hangs from the screen itself, because the top row moves into the
        // bottom bar just below and would carry it along.
        close->transform().setParent(landscape || !_topButtons ? &self.transform() : &_topButtons->transform(), false);
        close->anchoredPosition(at);
    }
    if (_topButtons) {
        engine::SceneObject* parent = landscape && _bottomBar ? &_bottomBar->sceneObject() : &self;
        _topButtons->transform().setParent(&parent->transform(), false);
        _topButtons->anchoredPosition(landscape ? glm::vec2(0, 60) : glm::vec2(0, 0));
    }
    if (_bottomBarImage) {
        _bottomBarImage->sprite(QZ::AssetManager::getSprite(landscape ? Manifest::Sprite::bottom_bar_landscape()
                                                                      : Manifest::Sprite::bottom_bar()));
    }
    // The two bar sprites differ in proportions, so the ratio has to change together with the
    // sprite.
    if (_bottomAspect) _bottomAspect->aspectRatio(landscape ? 10.84746f : 3.483871f);

    const float y = landscape ? IMAGE_Y_LANDSCAPE : IMAGE_Y_PORTRAIT;
    if (_previewImage) _previewImage->transform().localPosition({0, y, 0});
    // One canvas width away is out of sight at rest: a photo takes at most 0.9 of the width, so
    // with centred pivots on a canvas of 1000 a neighbour at 1000 reaches in to 550, while the
    // edge is at 500.
    if (_nextImage) _nextImage->transform().localPosition({_canvasWidth, y, 0});
    if (_lastImage) _lastImage->transform().localPosition({-_canvasWidth, y, 0});

    // A tutorial that is up or still fading in needs the sprite of the new orientation; otherwise
    // there is nothing to swap.
    if (_flagTimelineTutMessageShown || _flagChangeDateTutMessageShown || _tutorialShowing) _showTutorialSprite();

    _setImages();
    _setDetailText();
}

void ScreenImagePreview::_showPhoto(engine::RawImage* pImage, const std::string& pUid) {
    if (!pImage) return;
    std::shared_ptr<engine::Texture> photo = PhotoManager::LoadPhoto(pUid);
    pImage->texture(photo);
    // Gives the rect the texture's own size, so that the scale worked out below is relative to the
    // photo's pixels.
    pImage->setNativeSize();
    // At least 1, so an empty texture cannot cause a division by zero.
    const float width = static_cast<float>(std::max(1, photo->width()));
    const float height = static_cast<float>(std::max(1, photo->height()));
    // The smaller ratio keeps the proportions and fits both limits; small photos are enlarged too.
    // On a canvas of 1000 by 2000, a photo of 1080 by 1920 gives min(0.833, 0.781) = 0.781 and is
    // shown about 844 by 1500.
    const float s = std::min(0.9f * _canvasWidth / width, 0.75f * _canvasHeight / height);
    pImage->transform().localScale({s, s, 1});
}

void ScreenImagePreview::_gatherBrowsed() {
    const std::string group = QZ::Cloud::getString(CLOUD::STRING_PREVIEW_GROUP);
    // The group is used up by this opening: left in place, it would also limit the next one that
    // sets no group.
    QZ::Cloud::set(CLOUD::STRING_PREVIEW_GROUP, std::string());
    _group.clear();
    // One uid per line, empty lines skipped: "a\n\nb" gives a and b. With no further line break,
    // end becomes the size, and start then passes it and ends the loop.
    for (size_t start = 0; start < group.size();) {
        const size_t end = std::min(group.find('\n', start), group.size());
        if (end > start) _group.insert(group.substr(start, end - start));
        start = end + 1;
    }
    // Decided before the current photo is added; otherwise an empty group, which means all photos,
    // would turn into a group of one.
    _browsingGroup = !_group.empty();
    // The photo asked for is always among those browsed.
    if (_browsingGroup && _currentPhoto) _group.insert(_currentPhoto->uid);
    _refreshBrowsed();
}

// Keeps the order of PlayerData::photos, and group uids without a record drop out. It has to run
// again after that list changes, and it leaves _photoIndex to the caller.
void ScreenImagePreview::_refreshBrowsed() {
    _browsed.clear();
    for (const auto& record : PlayerData::photos)
        if (!_browsingGroup || _group.count(record->uid)) _browsed.push_back(record);
}

void ScreenImagePreview::_setImages() {
    const auto& photos = _browsed;
    // Signed on purpose: with no photos, count - 1 below is -1 and no neighbour is shown, where an
    // unsigned size would wrap.
    const int count = static_cast<int>(photos.size());
    _showPhoto(_previewImage, QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE));
    if (_lastImage) {
        // With three photos, index 0 shows only photo 1 as next, index 1 shows both neighbours,
        // and index 2 shows only photo 1 as last.
        const bool shown = _photoIndex > 0 && _photoIndex - 1 < count;
        _lastImage->sceneObject().setActive(shown);
        if (shown) _showPhoto(_lastImage, photos[static_cast<size_t>(_photoIndex - 1)]->uid);
    }
    if (_nextImage) {
        const bool shown = _photoIndex >= 0 && _photoIndex < count - 1;
        _nextImage->sceneObject().setActive(shown);
        if (shown) _showPhoto(_nextImage, photos[static_cast<size_t>(_photoIndex) + 1]->uid);
    }
}

void ScreenImagePreview::_setDetailText() {
    if (!_currentPhoto) return;
    const std::string& uid = _currentPhoto->uid;
    // The uid without its last character is read as the time the photo was taken. The test for an
    // empty uid keeps size() - 1 from wrapping.
    const auto taken = photos::parseSortableDateTime(std::string_view(uid).substr(0, uid.empty() ? 0 : uid.size() - 1));
    const std::string& custom = _currentPhoto->customDate;
    const auto customDate = custom.empty() ? std::nullopt : photos::parseSortableDateTime(custom);
    if (!custom.empty() && !customDate)
        engine::Log::info("[ScreenImagePreview](_setDetailText) photo " + engine::quoteForLog(uid) +
                          " has an unreadable date: " + engine::quoteForLog(custom));

    // An unreadable custom date is treated like none: the wheels take the date the photo was
    // taken, and the date cannot be changed.
    if (custom.empty() || !customDate) {
        // When the uid holds no readable time either, this is the epoch, 1 January 1970, and the
        // time label stays empty.
        _customDate = taken.value_or(std::chrono::local_seconds{});
        if (_time) _time->text(taken ? QZ::Culture::weekdayAndTime(*taken) : std::string());
        _canChangeDate = false;
    } else {
        _customDate = *customDate;
        // Here the wheels show the custom date, so the date taken from the uid moves to this
        // label.
        if (_time) _time->text("ADDED:\n" + (taken ? QZ::Culture::shortDate(*taken) : std::string()));
        _canChangeDate = true;
    }
    _monthInt = QZ::Calendar::month(_customDate);
    _dayInt = QZ::Calendar::day(_customDate);
    _yearInt = QZ::Calendar::year(_customDate);

    const std::string place = _currentPhoto->prettyPlace;
    const std::string coordinates = _currentPhoto->hasPosition()
                                        ? "(" + QZ::Culture::floatToString(_currentPhoto->latitude) + ", " +
                                              QZ::Culture::floatToString(_currentPhoto->longitude) + ")"
                                        : std::string("(place unknown)");
    if (_isLandscape()) {
        // Without a place the coordinates are the head, with no leading space, and may themselves
        // be cut. With one they are the tail, which stays whole while the place is shortened.
        if (place.empty()) fitLine(_place, _placeFontSize, coordinates);
        else fitLine(_place, _placeFontSize, place, " " + coordinates);
    } else {
        fitLine(_gps, _gpsFontSize, coordinates);
        fitLine(_place, _placeFontSize, place);
        // Without a place name that line is empty, so the coordinates shift from -82 to -25.
        if (engine::UiRect* gps = rectOf(_gps))
            gps->anchoredPosition({gps->anchoredPosition().x, place.empty() ? -25.0f : -82.0f});
    }

    _rebuildDayText();
    _rebuildMonthText();
    _rebuildYearText();
}

void ScreenImagePreview::_setStarState() {
    std::shared_ptr<PhotoData> record = PlayerData::GetPhotoData(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE));
    if (!_starImage) return;
    // A uid without a record shows the plain star. A slot that readFields left empty keeps the
    // sprite already on the button.
    const std::shared_ptr<engine::Sprite>& sprite = starStates[record && record->starred ? 1 : 0];
    if (sprite) _starImage->sprite(sprite);
}

void ScreenImagePreview::onStarButton() {
    if (!_acceptsButtons()) return;
    PlayerData::ChangePhotoStar(QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE));
    // Reads the record again rather than flipping the icon, so the icon follows what is stored.
    _setStarState();
}

void ScreenImagePreview::_showNotice(const Manifest::Data::SpriteIndex& pSprite) {
    if (!_infoText || !_infoTextTween) return;
    _infoText->sprite(QZ::AssetManager::getSprite(pSprite));
    _infoText->setNativeSize();
    // Jumps to full alpha first, so a notice shown while an earlier one is fading starts fully
    // visible.
    _infoTextTween->alpha(1);
    _fade(_infoTextTween, 0, NOTICE_FADE, NOTICE_HOLD, Ease::Linear);
}

void ScreenImagePreview::onSaveButton() {
    if (!_acceptsButtons()) return;
    services::Services::analytics().logEvent("ar_saved_to_camera_roll");
    startRoutine(TakeScreenshotAndSave());
    // A short blink of the photo, as a camera's shutter gives.
    if (_previewImage) _previewImage->texture(nullptr);
    // _setImages loads the texture again for whichever photo the Cloud names by then, so a change
    // of photo during the blink is respected.
    _tweener->timer(SAVE_BLINK)->onComplete([this] { _setImages(); });
    // The notice comes with the gallery's answer, at the end of this frame.
}

engine::FrameRoutine ScreenImagePreview::TakeScreenshotAndSave() {
    // The uid of the photo on screen when the button was pressed, whatever is shown by the time
    // the frame ends.
    const std::string uid = QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE);
    co_await engine::endOfFrame();
    // What is saved is the stored photo loaded by uid, not a capture of the screen, so the blanked
    // preview does not affect it.
    std::shared_ptr<engine::Texture> photo = PhotoManager::LoadPhoto(uid);
    const services::GalleryPermission result =
        services::Services::gallery().saveImageToGallery(*photo, Deployment::album(), Deployment::PHOTO_FILE_PATTERN);
    engine::Log::info(std::string("Permission result: ") + services::toString(result));
    // Anything but a granted save left nothing in the gallery (it is full or read-only, or access
    // was refused), and the notice says so rather than that it was saved.
    _showNotice(result == services::GalleryPermission::Granted ? Manifest::Sprite::notification_ARimagesaved()
                                                               : Manifest::Sprite::notification_ARimagenotsaved());
}

void ScreenImagePreview::onDeleteButton() {
    if (!_acceptsButtons()) return;
    services::Services::analytics().logEvent("deleted_saved_image");
    const std::string uid = QZ::Cloud::getString(CLOUD::STRING_PREVIEW_IMAGE);
    // The photo deleted is the one on the blackboard; during a slide the index already names the
    // photo sliding in, so it is taken from the list again.
    const auto deleted = std::find_if(_browsed.begin(), _browsed.end(), [&](const auto& p) { return p->uid == uid; });
    if (deleted != _browsed.end()) _photoIndex = static_cast<int>(deleted - _browsed.begin());
    // The record has to go first, since _refreshBrowsed rebuilds from PlayerData::photos.
    PlayerData::DeletePhoto(uid);
    // _browsingGroup stays set even when this empties the group, so deleting its last photo closes
    // the screen instead of falling back to all photos.
    _group.erase(uid);
    _refreshBrowsed();
    _showNotice(Manifest::Sprite::notification_ARimagedeleted());
    const int count = static_cast<int>(_browsed.size());
    if (count == 0) {
        _doOutro();
        return;
    }
    // Slide away from the gap: back to the new last photo, or on to the one that followed.
    float x = -1;
    // Of three photos, deleting index 2 leaves two, so the index drops to 1 and x is 1. Deleting
    // index 0 keeps the index, which now names the photo that followed, and x stays -1.
    if (_photoIndex >= count) {
        _photoIndex = count - 1;
        x = 1;
    }
    if (_imageTween) _imageTween->x(x);
    _finishSwipe(false);
}

void ScreenImagePreview::onMapButton() {
    if (!_acceptsButtons()) return;
    ConstantsEvent::dispatchJumpToMap();
    _doOutro();
}

void ScreenImagePreview::onQuitButton() {
    if (_acceptsButtons()) _doOutro();
}

// Intro and outro both build their zoom here, so they share one thread and one length.
QZ::Tween::Info ScreenImagePreview::_zoomInfo() {
    Info info(_imageTween, ZOOM_TIME, Ease::Out);
    info.thread = ZOOM_THREAD;
    return info;
}

void ScreenImagePreview::_doOutro() {
    // Once closing has begun, further calls do nothing, so the close event is sent once. A screen
    // that closed itself in _init has already sent it.
    if (_closedAtOnce || _flagClosing) return;
    _flagClosing = true;
    _flagAnimating = true;
    for (engine::RawImage* image : {_nextImage, _lastImage})
        if (image) image->color({1, 1, 1, 0});
    for (SceneObjectTween* t :
         {_background, _bottomBar, _pips1, _pips2, _pips3, _dayTween, _monthTween, _yearTween, _gpsTween, _placeTween,
          _timeTween, _buttonClose, _buttonDelete, _buttonDownload, _buttonMap, _buttonStar})
        _fade(t, 0, FADE_TIME, 0, Ease::Out);
    // Captures nothing, so it does not touch the screen's members when it runs at the end of the
    // zoom.
    auto close = [] { ConstantsEvent::dispatchFlow(FLOW_EVENT::IMAGE_PREVIEW_CLOSE); };
    // The event waits for the zoom to end. Without a row there is no zoom to wait for, and the
    // screen would stay open if it were not sent directly.
    if (_imageTween) _tweener->tween(_zoomInfo(), {Prop("scale", 0)})->onComplete(close);
    else close();
}

void ScreenImagePreview::_showTutorial() {
    if (!_tutorialImage || !_tutorialTween) return;
    _flagTimelineTutMessageShown = false;
    _flagChangeDateTutMessageShown = false;
    const bool timeline = PlayerData::flagPreviewTutorial;
    // The timeline message goes first. The one about changing the date comes only when the
    // timeline one is not due and this photo has a readable custom date.
    if (!timeline && !(PlayerData::flagChangeDateTutorial && _canChangeDate)) {
        _tutorialImage->sceneObject().setActive(false);
        return;
    }
    _tutorialImage->sceneObject().setActive(true);
    // Covers the fade-in, before either shown flag is set, so that a rotation during it still
    // swaps the sprite.
    _tutorialShowing = true;
    _tutorialTimeline = timeline;
    _showTutorialSprite();
    _tweener->tween(Info(_tutorialTween, TUTORIAL_FADE_TIME, Ease::Out), {Prop("alpha", 1)})
        ->onComplete([this, timeline] {
            _tutorialShowing = false;
            if (timeline) _flagTimelineTutMessageShown = true;
            else _flagChangeDateTutMessageShown = true;
        });
}

void ScreenImagePreview::_showTutorialSprite() {
    if (!_tutorialImage) return;
    const bool landscape = _isLandscape();
    const bool timeline = _tutorialTimeline;
    const Manifest::Data::SpriteIndex& sprite =
        timeline ? (landscape ? Manifest::Sprite::timeline_landscape() : Manifest::Sprite::timeline_portrait())
                 : (landscape ? Manifest::Sprite::changedate_landscape() : Manifest::Sprite::changedate_portrait());
    _tutorialImage->sprite(QZ::AssetManager::getSprite(sprite));
    if (engine::UiRect* rect = rectOf(_tutorialImage))
        rect->anchoredPosition(landscape ? glm::vec2(0, 50) : glm::vec2(0, 0));
    // Comes after the new sprite is set, since the size is taken from it.
    _tutorialImage->setNativeSize();
}

void ScreenImagePreview::_dispose() {
    // Without this a later resolution change would call into a screen that is gone.
    ConstantsEvent::eventResolutionChanged.unsubscribe(this, &ScreenImagePreview::_onRotate);
}

bool ScreenImagePreview::_runOperation(std::string_view pOperation) {
    // Ties operation names to handlers, in a table built once and shared by all instances. A name
    // not found here goes on to ScreenBase, and a renamed handler must keep its string for callers
    // that use the name.
    static const ScreenOperations<ScreenImagePreview> operations{
        {"onQuitButton", &ScreenImagePreview::onQuitButton}, {"onStarButton", &ScreenImagePreview::onStarButton},
        {"onSaveButton", &ScreenImagePreview::onSaveButton}, {"onDeleteButton", &ScreenImagePreview::onDeleteButton},
        {"onMapButton", &ScreenImagePreview::onMapButton},
    };
    return operations.run(*this, pOperation) || ScreenBase::_runOperation(pOperation);
}
