#pragma once
// The camera HUD's video recording: the recorder, the microphone feeding it, the recording's
// clock and the frames read back from the AR view, with the widgets that show a recording (the
// record symbol and its button, the timer with its red dot, the storage warning, the video torch
// switch). The HUD (ScreenGameplay) owns one and forwards its operations; what the recording needs
// of the HUD (its cameras, the notice box, its frame routines) comes through Hooks.
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/core/FrameRoutine.h"
#include "qz/utils/SpriteIndex.h"
#include "services/media/Microphone.h"
#include "services/media/RecordingClock.h"

namespace engine {
class Button;
class Camera;
class Image;
class RenderTarget;
class SceneObject;
class Texture;
class TextLabel;
}  // namespace engine
namespace services {
class Mp4Recorder;
class Torch;
enum class GalleryPermission;
}  // namespace services

class GameplayRecording {
public:
    struct Hooks {
        std::function<engine::Camera*()> mainCamera;
        std::function<engine::Camera*()> mapCamera;  // nullptr until the map was shown
        std::function<void(const std::string&)> notify;
        std::function<void(engine::FrameRoutine)> startRoutine;
        const Manifest::Data::SpriteIndex* startSprite = nullptr;  // the record symbol, idle
        const Manifest::Data::SpriteIndex* endSprite = nullptr;    // the record symbol, recording
        // The microphone delivers to the HUD, which hands the buffers on to OnSampleBuffer.
        services::SampleProcessor* sampleProcessor = nullptr;
    };
    struct Widgets {
        engine::SceneObject* videoButtons = nullptr;
        engine::Image* videoFlashButton = nullptr;
        engine::SceneObject* recordButtonObject = nullptr;
        engine::Image* recordButton = nullptr;  // the symbol on it
        engine::Image* noStorageWarning = nullptr;
        engine::TextLabel* recordTimer = nullptr;
        engine::TextLabel* recordText = nullptr;
        engine::SceneObject* redDot = nullptr;
    };

    GameplayRecording(Hooks pHooks, services::Torch& pTorch);
    ~GameplayRecording();
    GameplayRecording(const GameplayRecording&) = delete;
    GameplayRecording& operator=(const GameplayRecording&) = delete;

    void widgets(const Widgets& pWidgets);
    const Widgets& widgets() const { return _widgets; }

    bool isVideoRecording() const { return _isVideoRecording; }
    float recordTimerValue() const { return _recordTimerValue; }
    bool torchOn() const { return _torchOn; }

    void startRecord();
    void endRecord();
    void StartMicrophone();
    void StopMicrophone();
    // The microphone's thread: hands the buffer to the recorder, stamped with the recording's clock.
    void OnSampleBuffer(std::span<const float> sampleBuffer);
    void OnLowMemory();
    void onVideoFlashToggle();
    // Shows or hides the video buttons; shown, they refuse to record while the disk is nearly full.
    void setVideoButtonsActive(bool pEnabled);
    void showStorageWarning();
    // The timer and red dot of a running recording, and its limits (time, disk space).
    void update(float dt);

private:
    void _recordButtonEnabled(bool pEnabled);
    // The gallery's answer for a finished recording (it may come after the HUD has gone).
    void _onRecordingSaved(services::GalleryPermission pAnswer);
    void _captureVideoFrame();
    engine::FrameRoutine RecordFrames();

    Hooks _hooks;
    services::Torch* _flashlight;
    Widgets _widgets;
    engine::Button* _recordButtonButton = nullptr;

    bool _torchOn = false;
    bool _isVideoRecording = false;
    float _recordTimerValue = 0;
    float _blinkTimer = 0;
    float _freeDiskSpace = 0;
    std::shared_ptr<engine::RenderTarget> _recordingTexture;
    std::shared_ptr<engine::Texture> _frameTexture;
    std::shared_ptr<services::RecordingClock> clock;
    std::shared_ptr<services::Mp4Recorder> videoRecorder;
    services::Microphone* audioDevice = nullptr;
    // Lets the recorder's answer, which may come after the HUD has gone, see that it has.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
