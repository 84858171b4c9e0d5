/*
 * Runs the camera HUD's three tabs (capture, view and map) by showing, hiding and placing widgets
 * that it looks up by name in the scene. _init gathers the cameras, builds the recording helper,
 * finds the widgets, subscribes to events and then lays the screen out, in that order, because
 * each step uses what the ones before it stored. From then on _hudState decides which button
 * groups show and where the tab backing sits, while _updateScreen recomputes the positions when
 * the resolution changes. Button presses arrive as operation names through _runOperation. Lookups
 * may come back null, so the placing and showing helpers accept a missing widget and do nothing.
 */
#include "hud/ScreenGameplay.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "app/ConstantsApp.h"
#include "app/ConstantsEvent.h"
#include "app/TemplateWidgets.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/core/Transform.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/RenderTarget.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "hud/RecordingAlbum.h"
#include "photos/PlayerData.h"
#include "qz/assets/AssetManager.h"
#include "qz/assets/Manifest.h"
#include "qz/tween/SceneObjectTween.h"
#include "qz/tween/Tweener.h"
#include "services/Services.h"
#include "services/camera/CameraDevice.h"
#include "services/device/Analytics.h"
#include "services/device/Permissions.h"
#include "services/device/Torch.h"
#include "services/gallery/Gallery.h"
#include "services/media/Mp4Recorder.h"

ENGINE_COMPONENT(ScreenGameplay);

using engine::Log;
using Manifest::Sprite;
using QZ::Tween::Ease;
using QZ::Tween::Info;
using QZ::Tween::Prop;
using QZ::Tween::SceneObjectTween;

namespace {

// Null both when no such object is found and when the object lacks the component, so callers have
// one case to test.
template <class T> T* componentOn(const char* pName) {
    engine::SceneObject* object = engine::SceneObject::find(pName);
    return object ? object->getComponent<T>() : nullptr;
}

// The two overloads let the templates below take either a widget component or a plain scene
// object. A null pointer gives a null rect, which those templates skip.
engine::UiRect* rectOf(const engine::Component* pWidget) {
    return pWidget ? pWidget->getComponent<engine::UiRect>() : nullptr;
}
engine::UiRect* rectOf(const engine::SceneObject* pObject) {
    return pObject ? pObject->getComponent<engine::UiRect>() : nullptr;
}

template <class W> void place(W* pWidget, glm::vec2 pPosition) {
    if (engine::UiRect* rect = rectOf(pWidget)) rect->anchoredPosition(pPosition);
}
// Both anchor corners go to the same point, so the widget hangs from one point of its parent and
// its position is an offset from there.
template <class W> void anchor(W* pWidget, glm::vec2 pAnchor) {
    if (engine::UiRect* rect = rectOf(pWidget)) {
        rect->anchorMin(pAnchor);
        rect->anchorMax(pAnchor);
    }
}
// The anchor is set first, so that the position is then given against the new anchor and not the
// old one.
template <class W> void place(W* pWidget, glm::vec2 pPosition, glm::vec2 pAnchor) {
    anchor(pWidget, pAnchor);
    place(pWidget, pPosition);
}
// Lets the layout change one coordinate and hand the other back unchanged. The 0 for a missing
// rect moves nothing, since place() skips the same widget.
template <class W> float anchoredX(W* pWidget) { return rectOf(pWidget) ? rectOf(pWidget)->anchoredPosition().x : 0; }
template <class W> float anchoredY(W* pWidget) { return rectOf(pWidget) ? rectOf(pWidget)->anchoredPosition().y : 0; }
void rotateZ(engine::SceneObject* pObject, float pDegrees) {
    if (pObject) pObject->transform().localEulerAngles({0, 0, pDegrees});
}

// Reuses a tween component the object already has, so asking twice for the same object does not
// stack a second one on it.
SceneObjectTween* tweenOn(engine::SceneObject* pObject) {
    if (!pObject) return nullptr;
    if (auto* existing = pObject->getComponent<SceneObjectTween>()) return existing;
    return pObject->addComponent<SceneObjectTween>();
}

// The fallback is returned when the key is absent or holds something other than a string;
// readFields passes the member's current value, so such a field leaves the sprite as it was.
Manifest::Data::SpriteIndex spriteField(const nlohmann::json& pFields, const char* pKey,
                                        const Manifest::Data::SpriteIndex& pFallback) {
    auto it = pFields.find(pKey);
    return it != pFields.end() && it->is_string() ? Manifest::Data::SpriteIndex(it->get<std::string>(), 0) : pFallback;
}

}  // namespace

ScreenGameplay::ScreenGameplay() = default;

// The flag is shared with callbacks that hold their own copy of the pointer, so they can still
// read it once the screen's memory has gone. Setting it here as well covers a screen destroyed
// without _dispose.
ScreenGameplay::~ScreenGameplay() { *_alive = false; }

void ScreenGameplay::readFields(const nlohmann::json& fields) {
    ScreenBase::readFields(fields);
    // An array replaces the whole list, anything else leaves it alone. Entries that are not
    // strings are dropped and the later ones move up: ["a", 5, "b"] gives "a" at 0 and "b" at 1.
    // The position matters, because onARShowHide picks entry 0 when the AR images are hidden and
    // entry 1 when they are shown.
    if (auto it = fields.find("arButtonStates"); it != fields.end() && it->is_array()) {
        arButtonStates.clear();
        for (const auto& path : *it)
            if (path.is_string()) arButtonStates.emplace_back(path.get<std::string>(), 0);
    }
    recordStartSprite = spriteField(fields, "recordStartSprite", recordStartSprite);
    recordEndSprite = spriteField(fields, "recordEndSprite", recordEndSprite);
}

void ScreenGameplay::_show(engine::SceneObject* pObject, bool pShown) {
    if (pObject) pObject->setActive(pShown);
}

// Before _init has built the recording there are no widgets to return, so callers get a shared set
// of null pointers. It is static because a reference to it is returned.
const GameplayRecording::Widgets& ScreenGameplay::_videoWidgets() const {
    static const GameplayRecording::Widgets none;
    return _recording ? _recording->widgets() : none;
}

// A square screen counts as portrait, because the height has to be strictly smaller.
bool ScreenGameplay::_isLandscape() const { return engine::Screen::height() < engine::Screen::width(); }

void ScreenGameplay::_init() {
    ScreenBase::_init();
    _hudState = HUD_STATE::CAPTURE;
    _isFrontFacing = false;

    // The background and the camera both sit on the one object, so a scene without "Main Camera"
    // leaves both pointers as they were.
    if (engine::SceneObject* mainCamera = engine::SceneObject::find("Main Camera")) {
        _background = mainCamera->getComponent<engine::CameraBackground>();
        _mainCamera = mainCamera->getComponent<engine::Camera>();
    }
    _uiCamera = componentOn<engine::Camera>("UI Camera");
    _cameraFeed = engine::SceneObject::find("CameraFeed");
    // The scene keeps it hidden (it would cover the AR view) on a canvas of its own.
    if (!_cameraFeed)
        if (engine::SceneObject* feedCanvas = engine::SceneObject::find("CameraFeedCanvas"))
            _cameraFeed = feedCanvas->findPath("CameraFeed");
    if (_cameraFeed) {
        _webcamDisplay = _cameraFeed->getComponent<engine::RawImage>();
        _webcamAspectRatio = _cameraFeed->getComponent<engine::AspectRatioFitter>();
    }
    // The pointer refers to the service's own camera object. The screen does not own it and merely
    // stops its preview in _dispose.
    _cam = &services::Services::camera(services::CameraFacing::FRONT);
    _flashlight = &services::Services::torch();
    GameplayRecording::Hooks hooks;
    // The camera hooks read the members when they are called, not now. This matters for the map
    // camera, which onMapTab looks up later: the recording sees it from then on without being
    // told.
    hooks.mainCamera = [this] { return _mainCamera; };
    hooks.mapCamera = [this] { return _mapCamera; };
    hooks.notify = [this](const std::string& pMessage) { _displayNotification(pMessage); };
    hooks.startRoutine = [this](engine::FrameRoutine pRoutine) { startRoutine(std::move(pRoutine)); };
    // These point at this screen's members, so the sprites must stay in place for as long as
    // _recording uses them; a value changed by readFields is seen through the same pointer.
    hooks.startSprite = &recordStartSprite;
    hooks.endSprite = &recordEndSprite;
    hooks.sampleProcessor = this;
    // Has to exist before _findWidgets, which hands it the video widgets, and before the
    // setVideoButtonsActive call further down.
    _recording = std::make_unique<GameplayRecording>(std::move(hooks), *_flashlight);
    // Hidden once its image and aspect components have been fetched; the pointers stay usable
    // while the object is inactive.
    _show(_cameraFeed, false);

    _findWidgets();

    // Brings the screen to the capture tab's look, whatever the template left visible. It matches
    // _hudState, set to CAPTURE above; onCaptureTab could not do this, as it returns at once when
    // that state is already set.
    _show(_videoWidgets().redDot, false);
    _show(_mapBacking, false);
    _show(_notificationBackground, false);
    place(_buttonBackingTab, {0, 0});
    _show(_uploadButtons, false);
    _show(_externalUploadButtons, false);
    _show(_photoButtons, false);
    _recording->setVideoButtonsActive(false);
    _show(_externalSelectButton, false);
    _show(_videoWidgets().recordTimer, false);

    _captureTexture = _newCaptureTexture();
    _arImagesShown = true;

    // Alpha goes to 0 before the overlay is hidden, so that it does not flash up at full strength
    // when it is next activated and faded in.
    _tutorialTween = _tutorialImage ? tweenOn(&_tutorialImage->sceneObject()) : nullptr;
    if (_tutorialTween) _tutorialTween->alpha(0);
    _show(_tutorialImage, false);
    _showTutorial();

    // Makes the first visit to the view tab show the video buttons and the timer; onViewTab shows
    // the photo buttons when this is false.
    _isVideoMode = true;
    _isExternalMode = false;

    // The same fade as _fadeModeText but without a new sprite, so the caption the template came
    // with is the one that fades out.
    if (_modeTextTween) {
        _modeTextTween->alpha(1);
        Info info(_modeTextTween, 1, Ease::Linear, 1);
        _tweener->tween(info, {Prop("alpha", 0)});
    }

    // After the widgets are found, since the handlers work on them, and before the GPS notice
    // below, which this screen itself has to be subscribed to in order to show it.
    _addEventListeners();
    if (ConstantsApp::GPS_UNAVAILABLE) ConstantsEvent::dispatchHUDMessage(Sprite::notification_GPSunavailable());
    // The widgets are still where the template put them; this places them for the way the screen
    // is held now, without waiting for a first rotation.
    _updateScreen();

    services::Permissions& permissions = services::Services::permissions();
    if (!permissions.hasPermission(RECORD_AUDIO)) permissions.requestPermission(RECORD_AUDIO);
    // Gallery access is asked for before the recordings of an earlier run are offered to it on the
    // next line.
    services::Services::gallery().requestPermission(true);
    _offerLeftRecordings();

    engine::Screen::orientation(engine::ScreenOrientation::AutoRotation);

    // The listener takes its own copy of the shared flag. It tests that copy before touching this
    // screen, so a notice that arrives after _dispose does nothing.
    _applicationListener =
        engine::Application::addListener([this, alive = _alive](engine::Application::Notice pNotice) {
            if (*alive) _onApplicationNotice(static_cast<int>(pNotice));
        });
}

// Expects _recording to exist, as it ends up owning the video widgets. A widget that is not found
// stays null and its feature drops out of the layout, without an error.
void ScreenGameplay::_findWidgets() {
    // The template's own objects, hidden ones included (some start hidden).
    auto named = [this](const char* pName) -> engine::SceneObject* {
        if (engine::SceneObject* found = engine::SceneObject::find(pName)) return found;
        return _findChild(pName);
    };
    // Null when the object exists but carries no Image, so a null here does not prove that the
    // object is missing from the template.
    auto image = [&named](const char* pName) -> engine::Image* {
        engine::SceneObject* found = named(pName);
        return found ? found->getComponent<engine::Image>() : nullptr;
    };
    _buttonCameraMode = image("ButtonCameraMode");
    _buttonViewMode = image("ButtonViewMode");
    _buttonMapMode = image("ButtonMapMode");
    _buttonBackingTab = named("ButtonBacking");
    _mapBacking = named("MapButtonBacking");
    _controlsBar = named("ControlsBar");
    _captureButton = image("CaptureButton");
    _externalSelectButton = named("ExternalSelectButton");
    _deleteButton = image("ButtonDelete");
    _deleteButtonTwo = image("ButtonDeleteTwo");
    _downloadButton = image("ButtonDownload");
    _uploadButton = image("ButtonUpload");
    _uploadButtonTwo = image("ButtonUploadTwo");
    _modeText = image("ModeText");
    _infoText = image("InfoText");
    _captureButtons = named("CapButtons");
    _uploadButtons = named("UploadButtons");
    _externalUploadButtons = named("ExternalUploadButtons");
    _photoButtons = named("PhotoButtons");
    // Collected in a local and handed over in one go near the end. Until then _videoWidgets()
    // still returns the recording's empty set, so code in between has to read this local.
    GameplayRecording::Widgets video;
    video.videoButtons = named("VideoButtons");
    _reorientContainer = named("ReorientContainer");
    auto below = [this](const char* pPath) -> engine::Image* {
        engine::SceneObject* found = sceneObject().findPath(pPath);
        return found ? found->getComponent<engine::Image>() : nullptr;
    };
    // The exact path below this screen is tried first; a template that nests the button
    // differently is caught by the search for its name.
    _reorientButton = below("ReorientContainer/ButtonReorient");
    if (!_reorientButton)
        if (engine::SceneObject* found = _findChild(HudWidgets::REORIENT.name))
            _reorientButton = found->getComponent<engine::Image>();
    // For the log alone, the button is not moved. snprintf cuts the text to the buffer's size if
    // the numbers are unusually long.
    if (engine::UiRect* rect = rectOf(_reorientButton)) {
        const glm::vec2 at = rect->anchoredPosition();
        char text[64];
        std::snprintf(text, sizeof text, "(%.1f, %.1f)", at.x, at.y);
        Log::info(text);
    }
    _reorientWorldButton = below("ReorientContainer/ButtonReorientPosition");
    if (!_reorientWorldButton)
        if (engine::SceneObject* found = _findChild(HudWidgets::REORIENT_POSITION.name))
            _reorientWorldButton = found->getComponent<engine::Image>();
    if (video.videoButtons)
        if (engine::SceneObject* found = video.videoButtons->findPath("VideoFlashToggleButton"))
            video.videoFlashButton = found->getComponent<engine::Image>();
    if (_captureButtons)
        if (engine::SceneObject* found = _captureButtons->findPath("CaptureRotateCameraButton"))
            _captureRotateButton = found->getComponent<engine::Image>();
    if (_captureButtons)
        if (engine::SceneObject* found = _captureButtons->findPath("CaptureFlashButton"))
            _captureFlashButton = found->getComponent<engine::Image>();
    video.recordButton = image("RecordSymbol");
    video.noStorageWarning = image("NoStorageWarning");
    _notificationBackground = named("NotificationBackground");
    // The label wanted is one below the box. If the search returns a label on the box object
    // itself, it is discarded and the children are searched one after another, stopping at the
    // first that contains a label. With none there, the pointer ends up null.
    if (_notificationBackground)
        _notificationText = _notificationBackground->getComponentInChildren<engine::TextLabel>();
    if (_notificationText && &_notificationText->sceneObject() == _notificationBackground) _notificationText = nullptr;
    if (!_notificationText && _notificationBackground)
        for (engine::Transform* child : _notificationBackground->transform().children())
            if ((_notificationText = child->sceneObject().getComponentInChildren<engine::TextLabel>())) break;
    video.recordTimer =
        named("VideoRecordTimer") ? named("VideoRecordTimer")->getComponent<engine::TextLabel>() : nullptr;
    // The running time's text and the red dot are looked up below the timer object, so without the
    // timer both stay null.
    if (engine::SceneObject* timer = named("VideoRecordTimer")) {
        if (engine::SceneObject* text = timer->findPath("TimerText"))
            video.recordText = text->getComponent<engine::TextLabel>();
        video.redDot = timer->findPath("RedDot");
    }
    _arShowHideButton = image("ARViewButton");
    _tutorialImage = image("TutorialOverlay");
    _pictureButton = named("PictureButton");
    video.recordButtonObject = named("RecordButton");
    // The recording receives the set by const reference, so the local can still be used for the
    // record button's tween below.
    _recording->widgets(video);

    // Tweens are put on scene objects, not on the images found earlier, so the objects are looked
    // up again by name.
    _modeTextTween = tweenOn(named("ModeText"));
    _infoTextTween = tweenOn(named("InfoText"));
    // The info text and the camera flash become transparent, not inactive: a later fade needs to
    // change nothing but their alpha.
    if (_infoTextTween) _infoTextTween->alpha(0);
    _cameraFlashTween = tweenOn(named("CameraFlash"));
    if (_cameraFlashTween) _cameraFlashTween->alpha(0);
    _recordButtonTween = tweenOn(video.recordButtonObject);
    _pictureButtonTween = tweenOn(_pictureButton);
    _externalSelectButtonTween = tweenOn(_externalSelectButton);
    _captureButtonTween = tweenOn(named("CaptureButton"));
}

void ScreenGameplay::_addEventListeners() {
    // Makes a second call harmless; otherwise each event would reach its handler twice. After
    // _removeEventListeners has emptied the list, subscribing works again.
    if (!_subscriptions.empty()) return;
    // The screen's layout and input.
    _subscriptions.add(ConstantsEvent::eventJumpToMap, this, &ScreenGameplay::_onJumpToMap)
        .add(ConstantsEvent::eventSwipe, this, &ScreenGameplay::_onSwipe)
        .add(ConstantsEvent::eventResolutionChanged, this, &ScreenGameplay::_onRotate)
        .add(ConstantsEvent::eventARTutorial, this, &ScreenGameplay::_onARTutorial);
    // Notices to show.
    _subscriptions.add(ConstantsEvent::eventHUDMessage, this, &ScreenGameplay::_onMessage)
        .add(ConstantsEvent::eventGPSAvailabilityUpdate, this, &ScreenGameplay::_onGPSUpdate)
        .add(PlayerData::eventSaveFailed, this, &ScreenGameplay::_onSaveFailed);
    // Pictures from the gallery.
    _subscriptions.add(ConstantsEvent::eventExternalFileLoaded, this, &ScreenGameplay::_onExternalPictureLoaded)
        .add(ConstantsEvent::eventExternalPictureLocked, this, &ScreenGameplay::_onSaveExternalPicture);
}

void ScreenGameplay::_removeEventListeners() { _subscriptions.clear(); }

// The new size passed with the event is ignored, as _updateScreen reads the current one from the
// screen.
void ScreenGameplay::_onRotate(glm::vec2) { _updateScreen(); }

// Sets positions outright from the orientation and _hudState, or keeps one coordinate and sets the
// other. No step adds to an earlier result, so it can run any number of times without widgets
// drifting.
void ScreenGameplay::_updateScreen() {
    const bool landscape = _isLandscape();
    // The front feed covers the screen keeping its shape, whichever way the phone is held: the
    // selfie is cut from it to the screen's shape the same way.
    if (_webcamAspectRatio) _webcamAspectRatio->aspectMode(engine::AspectRatioFitter::AspectMode::EnvelopeParent);
    place(_infoText, {anchoredX(_infoText), landscape ? 255.0f : 570.0f});
    place(_modeText, {anchoredX(_modeText), landscape ? -100.0f : -205.0f});
    const GameplayRecording::Widgets& video = _videoWidgets();
    place(video.recordTimer, landscape ? glm::vec2(0, -180) : glm::vec2(0, -288));
    // The offset changes sign with the anchor, so the buttons stay inside the screen: 75 up from y
    // = 0 in landscape, 75 down from y = 1 in portrait.
    for (engine::Image* button : {_reorientButton, _reorientWorldButton})
        place(button, {anchoredX(button), landscape ? 75.0f : -75.0f}, landscape ? glm::vec2(0, 0) : glm::vec2(0, 1));
    place(_arShowHideButton, {landscape ? 100.0f : -100.0f, anchoredY(_arShowHideButton)},
          landscape ? glm::vec2(0, 1) : glm::vec2(1, 1));

    // The controls follow one side of the device: the middle of the right side in landscape, the
    // middle of the bottom in portrait. The groups and the bars share this anchor, so their
    // offsets below are measured from the same point.
    const glm::vec2 edge = landscape ? glm::vec2(1, 0.5f) : glm::vec2(0.5f, 0);
    for (engine::SceneObject* group :
         {_photoButtons, _captureButtons, video.videoButtons, _uploadButtons, _externalUploadButtons})
        anchor(group, edge);
    // A point along the edge: (-300, along) in landscape, (along, 300) in portrait.
    auto onEdge = [landscape](float pAcross, float pAlong) {
        return landscape ? glm::vec2(-pAcross, pAlong) : glm::vec2(pAlong, pAcross);
    };
    // onEdge(300, 0) gives (-300, 0) in landscape and (0, 300) in portrait, that is 300 in from
    // the middle of the edge.
    place(_pictureButton, onEdge(300, 0));
    place(video.recordButtonObject, onEdge(300, 0));
    // The side buttons use the same pattern written out: this one equals onEdge(300, 205), the
    // flash button below equals onEdge(300, -205).
    place(_captureRotateButton, landscape ? glm::vec2(-300, 205) : glm::vec2(205, 300));
    place(_captureFlashButton, landscape ? glm::vec2(-300, -205) : glm::vec2(-205, 300));
    place(video.videoFlashButton, landscape ? glm::vec2(-300, -205) : glm::vec2(-205, 300));
    place(_downloadButton, landscape ? glm::vec2(-300, -205) : glm::vec2(-205, 300));
    // Both orientations carry the same -9.7 in x on top of onEdge(300, 0). The shift does not turn
    // with the screen, so onEdge cannot express it and the two points are spelled out.
    const glm::vec2 shutter = landscape ? glm::vec2(-309.7f, 0) : glm::vec2(-9.7f, 300);
    place(_captureButton, shutter);
    place(_externalSelectButton, shutter);
    for (engine::Image* button : {_deleteButton, _deleteButtonTwo})
        place(button, landscape ? glm::vec2(-300, 205) : glm::vec2(205, 300));
    for (engine::Image* button : {_uploadButton, _uploadButtonTwo}) place(button, onEdge(300, 0));

    // The bars are laid out for portrait and turned by a quarter in landscape, so that they run
    // along the right side.
    for (engine::SceneObject* bar : {_mapBacking, _controlsBar}) {
        rotateZ(bar, landscape ? 90.0f : 0.0f);
        anchor(bar, edge);
    }
    _placeTabBacking();
    rotateZ(_buttonBackingTab, landscape ? 90.0f : 0.0f);
    anchor(_buttonBackingTab, edge);
    // The tabs stand 300 apart along the edge, and their offsets have to agree with
    // _placeTabBacking. Go by the numbers and not the names: _buttonCameraMode at -300 lies where
    // the backing goes in VIEW, _buttonViewMode at 0 where it goes in CAPTURE, and _buttonMapMode
    // at 300 where it goes in MAP.
    place(_buttonCameraMode, landscape ? glm::vec2(-70, -300) : glm::vec2(-300, 70), edge);
    place(_buttonViewMode, landscape ? glm::vec2(-70, 0) : glm::vec2(0, 70), edge);
    place(_buttonMapMode, landscape ? glm::vec2(-70, 300) : glm::vec2(300, 70), edge);

    // Also while it fades in: a screen that turns in that half second would otherwise keep the
    // other orientation's overlay.
    if (_flagTutorialMessageShown || (_tutorialImage && _tutorialImage->sceneObject().activeSelf())) _fitTutorial();
}

// The tab handlers repeat these offsets when they switch, so a changed number has to be changed
// there too, or the backing will jump at the next rotation. CAPTURE_PREVIEW has no place of its
// own and leaves the backing where it is.
void ScreenGameplay::_placeTabBacking() {
    const bool landscape = _isLandscape();
    switch (_hudState) {
        case HUD_STATE::CAPTURE: place(_buttonBackingTab, {0, 0}); break;
        case HUD_STATE::VIEW: place(_buttonBackingTab, landscape ? glm::vec2(0, -300) : glm::vec2(-300, 0)); break;
        case HUD_STATE::MAP: place(_buttonBackingTab, landscape ? glm::vec2(0, 300) : glm::vec2(300, 0)); break;
        case HUD_STATE::CAPTURE_PREVIEW: break;
    }
}

// The caption is swapped even when there is no tween to fade it. The native size is taken after
// the new sprite is set, since captions may differ in size.
void ScreenGameplay::_fadeModeText(const Manifest::Data::SpriteIndex& pCaption) {
    if (!_modeText) return;
    _modeText->sprite(QZ::AssetManager::getSprite(pCaption));
    _modeText->setNativeSize();
    if (!_modeTextTween) return;
    // An earlier fade leaves the alpha at 0, so it is put back to 1 or the new caption would never
    // be seen.
    _modeTextTween->alpha(1);
    Info info(_modeTextTween, 1, Ease::Linear, 1);
    _tweener->tween(info, {Prop("alpha", 0)});
}

void ScreenGameplay::onCaptureTab() {
    // A tap on the tab that is already open changes nothing and is not logged again.
    // CAPTURE_PREVIEW is a different state, so from there the switch goes ahead.
    if (_hudState == HUD_STATE::CAPTURE) return;
    services::Services::analytics().logEvent("capture_mode");
    _fadeModeText(Sprite::notification_capturecreate());
    place(_buttonBackingTab, {0, 0});
    _show(_captureButtons, true);
    _show(_mapBacking, false);
    _show(_photoButtons, false);
    _recording->setVideoButtonsActive(false);
    // A recording goes on when the user changes tabs. Its buttons are hidden above, but the timer
    // stays visible as the sign that it is still running.
    if (!isVideoRecording()) _show(_videoWidgets().recordTimer, false);
    // Set before the mode change is announced, so a handler that calls back into this screen
    // already finds the new mode.
    _hudState = HUD_STATE::CAPTURE;
    ConstantsEvent::dispatchChangeMode(HUD_STATE::CAPTURE);
    _show(_arShowHideButton, true);
    _show(_reorientContainer, true);
    _showTutorial();
}

void ScreenGameplay::onViewTab() {
    if (_hudState == HUD_STATE::VIEW) return;
    services::Services::analytics().logEvent("camera_mode");
    _fadeModeText(Sprite::notification_cameramode());
    place(_buttonBackingTab, _isLandscape() ? glm::vec2(0, -300) : glm::vec2(-300, 0));
    _hudState = HUD_STATE::VIEW;
    _show(_captureButtons, false);
    _show(_uploadButtons, false);
    _show(_externalUploadButtons, false);
    _show(_mapBacking, false);
    // Whichever of the two modes was last in use comes back, so leaving the tab does not lose the
    // choice between photo and video.
    if (_isVideoMode) {
        _recording->setVideoButtonsActive(true);
        _show(_videoWidgets().recordTimer, true);
    } else {
        _show(_photoButtons, true);
    }
    ConstantsEvent::dispatchHideCapture(false);
    ConstantsEvent::dispatchChangeMode(HUD_STATE::VIEW);
    _show(_arShowHideButton, true);
    _show(_reorientContainer, true);
    _showTutorial();
}

void ScreenGameplay::onMapTab() {
    if (_hudState != HUD_STATE::MAP) {
        services::Services::analytics().logEvent("map_mode");
        QZ::Cloud::set(CLOUD::STRING_PREVIEW_IMAGE, std::string());
    }
    // Called even when the map is already open, see _enterMap. It comes before the camera lookup
    // because the map camera cannot be found until the map has been shown; once found, it is kept.
    _enterMap(true);
    if (!_mapCamera) _mapCamera = componentOn<engine::Camera>("Map Camera");
}

void ScreenGameplay::_onJumpToMap() { _enterMap(false); }

// The shared way into the map for the tab and for the jump event. The tab additionally sends
// dispatchHideCapture(false); a jump leaves that out.
void ScreenGameplay::_enterMap(bool pFromTab) {
    if (_hudState != HUD_STATE::MAP) {
        _fadeModeText(Sprite::notification_mapview());
        place(_buttonBackingTab, _isLandscape() ? glm::vec2(0, 300) : glm::vec2(300, 0));
        _hudState = HUD_STATE::MAP;
        _show(_captureButtons, false);
        _show(_uploadButtons, false);
        _show(_externalUploadButtons, false);
        _show(_mapBacking, true);
        _show(_photoButtons, false);
        _recording->setVideoButtonsActive(false);
        if (!isVideoRecording()) _show(_videoWidgets().recordTimer, false);
        _show(_arShowHideButton, false);
        _show(_reorientContainer, false);
        if (pFromTab) ConstantsEvent::dispatchHideCapture(false);
        _showTutorial();
    }
    // Outside the condition on purpose of effect: with the map already open the layout is left
    // alone, but the mode is announced again on each tap or jump.
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
}

void ScreenGameplay::onARShowHide() {
    // Flipped first, so the rest describes the new state. From shown (true) it becomes false,
    // which selects entry 0 and the hiding notice. With too few sprites the symbol stays as it is,
    // but the images are still switched.
    _arImagesShown = !_arImagesShown;
    const size_t entry = _arImagesShown ? 1 : 0;
    if (_arShowHideButton && entry < arButtonStates.size())
        _arShowHideButton->sprite(QZ::AssetManager::getSprite(arButtonStates[entry]));
    ConstantsEvent::dispatchARVisible(_arImagesShown);
    ConstantsEvent::dispatchHUDMessage(_arImagesShown ? Sprite::notification_showingall()
                                                      : Sprite::notification_hidingall());
}

void ScreenGameplay::onReorient() {
    services::Services::analytics().logEvent("ar_reorient");
    ConstantsEvent::dispatchHUDMessage(Sprite::notification_moveARimage());
    ConstantsEvent::dispatchReorient();
}

void ScreenGameplay::onReorientPosition() { ConstantsEvent::dispatchReorientPosition(); }

void ScreenGameplay::_update(float dt) {
    ScreenBase::_update(dt);
    // While the screen is in another state, such as a transition, the recording's timer and
    // limits, the tutorial and the notice box are not advanced.
    if (_state != SCREEN_STATE::IDLE) return;
    if (_recording) _recording->update(dt);
    _updateTutorialDismissal();
    _updateNotificationBox();
}

void ScreenGameplay::_onApplicationNotice(int pNotice) {
    using Notice = engine::Application::Notice;
    const auto notice = static_cast<Notice>(pNotice);
    if (notice == Notice::LowMemory) OnLowMemory();
    if (notice == Notice::Quit) {
        // Comes before finishAll, so that the running recording is among those being waited for.
        // finishAll is called even when nothing is recording, because one stopped a moment ago may
        // still be being written.
        if (isVideoRecording()) endRecord();
        // The app ends after this frame: the files of this recording and of any stopped shortly
        // before are waited for here and handed to the gallery now, so that none is lost.
        RecordingAlbum::finishAll();
    }
}

// Events and notices are cut off first, so none reaches a half-closed screen. An unfinished
// recording is ended, not dropped: RecordingAlbum carries its file on to the gallery without the
// HUD.
void ScreenGameplay::_dispose() {
    _removeEventListeners();
    if (_applicationListener >= 0) engine::Application::removeListener(_applicationListener);
    // -1 stands for no listener, so a second call does not try to remove the same one again.
    _applicationListener = -1;
    if (isVideoRecording()) endRecord();
    if (_isFrontFacing && _cam) _cam->stopPreview();
    *_alive = false;
}

bool ScreenGameplay::_runOperation(std::string_view pOperation) {
    // Built on the first call and then shared by later ones. A new button needs an entry here, and
    // the caller has to pass the name exactly as spelled, "onDownloadButon" included.
    static const ScreenOperations<ScreenGameplay> operations{
        {"onCaptureTab", &ScreenGameplay::onCaptureTab},
        {"onViewTab", &ScreenGameplay::onViewTab},
        {"onMapTab", &ScreenGameplay::onMapTab},
        {"onARShowHide", &ScreenGameplay::onARShowHide},
        {"onReorient", &ScreenGameplay::onReorient},
        {"onReorientPosition", &ScreenGameplay::onReorientPosition},
        {"onPictureButton", &ScreenGameplay::onPictureButton},
        {"onCameraRotate", &ScreenGameplay::onCameraRotate},
        {"onCameraFlashToggle", &ScreenGameplay::onCameraFlashToggle},
        {"onUploadButton", &ScreenGameplay::onUploadButton},
        {"onDeleteButton", &ScreenGameplay::onDeleteButton},
        {"onDownloadButon", &ScreenGameplay::onDownloadButon},
        {"onExternalButtonPushed", &ScreenGameplay::onExternalButtonPushed},
        {"onSaveExternalPushed", &ScreenGameplay::onSaveExternalPushed},
        {"onVideoFlashToggle", &ScreenGameplay::onVideoFlashToggle},
    };
    // The base class is asked only when this table did not handle the name, so an entry here takes
    // precedence over one of the same name there.
    return operations.run(*this, pOperation) || ScreenBase::_runOperation(pOperation);
}
