#pragma once
// The camera HUD: the screen over the live AR view for as long as the user works with photos.
// Three modes, chosen by the tabs along the controls' edge (the bottom in portrait, the right in
// landscape): create (take a photo of the camera image or pick one from the gallery and pin it
// into the AR scene), camera (screenshots and videos of the AR view with its photos) and map.
// The HUD never calls the world: it raises bus events and learns of the world's doings from the
// bus; widgets and AR scene objects are found by name.
//
// The work is spread over four files: this screen's set-up, layout and tabs (ScreenGameplay.cpp),
// capture and gallery import (ScreenGameplayCapture.cpp), recording and screenshots
// (ScreenGameplayRecording.cpp), and swipes, tutorial overlays and notices
// (ScreenGameplayNotices.cpp). A stopped recording's way into the album outlives the screen: it
// is RecordingAlbum's.
#include <glm/glm.hpp>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/Deployment.h"
#include "app/Enumerations.h"
#include "engine/core/FrameRoutine.h"
#include "engine/core/Subscriptions.h"
#include "hud/GameplayRecording.h"
#include "qz/utils/SpriteIndex.h"
#include "screens/ScreenBase.h"
#include "services/media/Microphone.h"
#include "services/media/RecordingClock.h"

namespace engine {
class AspectRatioFitter;
class Button;
class Camera;
class CameraBackground;
class Image;
class RawImage;
class RenderTarget;
class Texture;
class TextLabel;
class UiRect;
}  // namespace engine
namespace services {
class CameraDevice;
class Mp4Recorder;
class Torch;
enum class GalleryPermission;
}  // namespace services
namespace QZ::Tween {
class SceneObjectTween;
}

class ScreenGameplay : public ScreenBase, public services::SampleProcessor {
public:
    static constexpr const char* RECORD_AUDIO = "android.permission.RECORD_AUDIO";
    static constexpr const char* WRITE_EXTERNAL_STORAGE = "android.permission.WRITE_EXTERNAL_STORAGE";
    static constexpr const char* PHOTO_FILE_PATTERN = Deployment::PHOTO_FILE_PATTERN;
    static constexpr const char* VIDEO_FILE_PATTERN = Deployment::VIDEO_FILE_PATTERN;
    static constexpr const char* VIDEO_LIMIT_NOTICE =
        "Video is limited to 15 minutes per recording session.  To continue filming video, start a new recording.";
    static constexpr const char* PHOTO_NOT_STORED_NOTICE =
        "Your photos could not be saved on this device just now. They stay where you pinned them; the app will try "
        "again.";
    static constexpr const char* VIDEO_NOT_SAVED_NOTICE =
        "Your video could not be saved to the gallery: it is full or cannot be written to. The video is kept on this "
        "phone and goes into the gallery as soon as it can.";
    static constexpr const char* VIDEOS_STILL_KEPT_NOTICE =
        "Videos you recorded earlier still cannot be saved to the gallery: it is full or cannot be written to. They "
        "are kept on this phone until the gallery can take them.";
    static constexpr const char* SCREENSHOT_NOT_SAVED_NOTICE =
        "Your screenshot could not be saved to the gallery: it is full or cannot be written to.";
    static constexpr float FLASH_TIME = 0.4f;
    static constexpr float BLINK_TIME = 0.75f;
    static constexpr float MAX_RECORD_SECONDS = 900;
    static constexpr float MB_PER_SECOND = 0.75f;
    static constexpr float MIN_FREE_MB_RECORDING = 15;
    static constexpr float MIN_FREE_MB_START = 26;
    static constexpr int VIDEO_FRAME_RATE = 30;
    static constexpr int AUDIO_SAMPLE_RATE = 44100;
    static constexpr int AUDIO_CHANNELS = 2;
    static constexpr int VIDEO_BIT_RATE = 5'909'760;  // 960 × 540 × 11.4
    static constexpr int KEY_FRAME_INTERVAL = 3;
    inline static const glm::vec3 TUT_POS_LANDSCAPE{0, 0, 0};
    inline static const glm::vec3 TUT_POS_PORTRAIT{0, 120, 0};

    ScreenGameplay();
    ~ScreenGameplay() override;

    // Template values: entry 0 while the AR photos are hidden, entry 1 while they are shown.
    std::vector<Manifest::Data::SpriteIndex> arButtonStates;
    Manifest::Data::SpriteIndex recordStartSprite, recordEndSprite;

    HUD_STATE hudState() const { return _hudState; }
    bool isVideoMode() const { return _isVideoMode; }
    bool isExternalMode() const { return _isExternalMode; }
    bool isFrontFacing() const { return _isFrontFacing; }
    bool flashOn() const { return _flashOn; }
    bool torchOn() const { return _recording && _recording->torchOn(); }
    bool isVideoRecording() const { return _recording && _recording->isVideoRecording(); }
    float recordTimerValue() const { return _recording ? _recording->recordTimerValue() : 0.0f; }
    bool tutorialMessageShown() const { return _flagTutorialMessageShown; }
    TUTORIAL_TYPE tutorialType() const { return _tutorialType; }
    bool gpsNoticePinned() const { return _flagGPSUnavailable; }
    const std::shared_ptr<engine::RenderTarget>& captureTexture() const { return _captureTexture; }

    // Button operations of the template.
    void onCaptureTab();
    void onViewTab();
    void onMapTab();
    void onARShowHide();
    void onReorient();
    void onReorientPosition();
    void onPictureButton();
    void onCameraRotate();
    void onCameraFlashToggle();
    void onUploadButton();
    void onDeleteButton();
    void onDownloadButon();
    void onExternalButtonPushed();
    void onSaveExternalPushed();
    void onVideoFlashToggle();

    void startRecord();
    void endRecord();
    void StartMicrophone();
    void StopMicrophone();
    // The microphone's thread: hands the buffer to the recorder, stamped with the recording's clock.
    void OnSampleBuffer(std::span<const float> sampleBuffer, int sampleRate, int channelCount,
                        long long timestamp) override;
    void OnLowMemory();

    void readFields(const nlohmann::json& fields) override;

protected:
    void _init() override;
    void _update(float dt) override;
    void _dispose() override;
    bool _runOperation(std::string_view pOperation) override;

private:
    // Set-up, layout, tabs.
    void _findWidgets();
    void _addEventListeners();
    void _removeEventListeners();
    void _updateScreen();
    bool _isLandscape() const;
    // The recording's widgets, for the layout and the tabs (none before the screen is built).
    const GameplayRecording::Widgets& _videoWidgets() const;
    void _fadeModeText(const Manifest::Data::SpriteIndex& pCaption);
    void _placeTabBacking();
    void _enterMap(bool pFromTab);
    void _onJumpToMap();
    void _onRotate(glm::vec2 pRes);
    void _onApplicationNotice(int pNotice);

    // Capture and import.
    void _saveCapturePreview();
    void _onStartFrontCam(std::shared_ptr<engine::Texture> pPreview);
    void _onSelfieTaken(const std::shared_ptr<engine::Texture>& pPhoto);
    void _setRenderTex(const engine::Texture& pTex, engine::RenderTarget& pPhoto);
    std::shared_ptr<engine::Texture> _toTexture(engine::RenderTarget& pPhoto);
    engine::FrameRoutine SaveCapture();
    void _onExternalPictureLoaded(const std::string& pPath);
    void _onSaveExternalPicture(const std::shared_ptr<engine::Texture>& pTex, float pScale);
    void _showIdleCaptureButtons();
    void _findCaptureElement();
    void _storePhoto(const std::shared_ptr<engine::Texture>* pTex, bool pHasCustomDate, float pScale);
    void _onSaveFailed();
    std::shared_ptr<engine::RenderTarget> _newCaptureTexture() const;

    // Recordings kept from earlier, and screenshots.
    void _offerLeftRecordings();
    void _onGallerySave(services::GalleryPermission pAnswer, const char* pRefusedNotice);
    engine::FrameRoutine TakeScreenshotAndSave();

    // Swipes, tutorials, notices.
    void _onSwipe(SWIPE pDir);
    void _showTutorial();
    void _setTutorial(bool pFlag, TUTORIAL_TYPE pTutType, const Manifest::Data::SpriteIndex& pLandscapeSprite,
                      const Manifest::Data::SpriteIndex& pPortraitSprite, bool pDisableGoIfFalse);
    void _fitTutorial();
    void _onARTutorial();
    void _onMessage(const Manifest::Data::SpriteIndex& pMessage);
    void _showMessage(const Manifest::Data::SpriteIndex& pMessage);
    // Fades the notice out at once if it is the one on show (a wait it told of is over).
    void _endMessage(const Manifest::Data::SpriteIndex& pMessage);
    void _onGPSUpdate();
    void _displayNotification(const std::string& pMessage);
    void _updateTutorialDismissal();
    void _updateNotificationBox();
    void _slide(QZ::Tween::SceneObjectTween* pEntering, QZ::Tween::SceneObjectTween* pLeaving, SWIPE pDir,
                std::function<void()> pWhenOut);

    static void _show(engine::SceneObject* pObject, bool pShown);
    template <class T> static void _show(T* pWidget, bool pShown) {
        if (pWidget) _show(&pWidget->sceneObject(), pShown);
    }

    // Scene references.
    engine::CameraBackground* _background = nullptr;
    engine::Camera* _mainCamera = nullptr;
    engine::Camera* _uiCamera = nullptr;
    engine::Camera* _mapCamera = nullptr;
    engine::SceneObject* _cameraFeed = nullptr;
    engine::RawImage* _webcamDisplay = nullptr;
    engine::AspectRatioFitter* _webcamAspectRatio = nullptr;
    services::CameraDevice* _cam = nullptr;
    engine::SceneObject* _captureElement = nullptr;
    services::Torch* _flashlight = nullptr;

    // Widgets.
    engine::Image* _buttonCameraMode = nullptr;
    engine::Image* _buttonViewMode = nullptr;
    engine::Image* _buttonMapMode = nullptr;
    engine::SceneObject* _buttonBackingTab = nullptr;
    engine::SceneObject* _mapBacking = nullptr;
    engine::SceneObject* _controlsBar = nullptr;
    engine::Image* _captureButton = nullptr;
    engine::SceneObject* _externalSelectButton = nullptr;
    engine::Image* _deleteButton = nullptr;
    engine::Image* _deleteButtonTwo = nullptr;
    engine::Image* _downloadButton = nullptr;
    engine::Image* _uploadButton = nullptr;
    engine::Image* _uploadButtonTwo = nullptr;
    engine::Image* _modeText = nullptr;
    engine::Image* _infoText = nullptr;
    engine::SceneObject* _captureButtons = nullptr;
    engine::SceneObject* _uploadButtons = nullptr;
    engine::SceneObject* _externalUploadButtons = nullptr;
    engine::SceneObject* _photoButtons = nullptr;
    engine::SceneObject* _reorientContainer = nullptr;
    engine::Image* _reorientButton = nullptr;
    engine::Image* _reorientWorldButton = nullptr;
    engine::Image* _captureRotateButton = nullptr;
    // The capture flash switch; it shows whether the flash is on.
    engine::Image* _captureFlashButton = nullptr;
    engine::SceneObject* _notificationBackground = nullptr;
    engine::TextLabel* _notificationText = nullptr;
    engine::Image* _arShowHideButton = nullptr;
    engine::Image* _tutorialImage = nullptr;
    engine::SceneObject* _pictureButton = nullptr;

    QZ::Tween::SceneObjectTween* _modeTextTween = nullptr;
    QZ::Tween::SceneObjectTween* _infoTextTween = nullptr;
    QZ::Tween::SceneObjectTween* _cameraFlashTween = nullptr;
    QZ::Tween::SceneObjectTween* _recordButtonTween = nullptr;
    QZ::Tween::SceneObjectTween* _pictureButtonTween = nullptr;
    QZ::Tween::SceneObjectTween* _externalSelectButtonTween = nullptr;
    QZ::Tween::SceneObjectTween* _captureButtonTween = nullptr;
    QZ::Tween::SceneObjectTween* _tutorialTween = nullptr;

    // State.
    HUD_STATE _hudState = HUD_STATE::CAPTURE;
    bool _isVideoMode = true;
    bool _isExternalMode = false;
    bool _arImagesShown = true;
    bool _flashOn = false;
    bool _isFrontFacing = false;
    std::shared_ptr<engine::RenderTarget> _captureTexture;

    // The video recording with its widgets; made when the screen is built.
    std::unique_ptr<GameplayRecording> _recording;

    TUTORIAL_TYPE _tutorialType = TUTORIAL_TYPE::CAPTURE;
    bool _flagTutorialMessageShown = false;
    bool _flagGPSUnavailable = false;

    int _applicationListener = -1;
    engine::Subscriptions _subscriptions;
    // Lets callbacks that outlive the screen (camera, recorder) see that it has gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
