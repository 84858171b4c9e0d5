#pragma once
// The AR session in a browser that offers WebXR's immersive AR (Chrome on a phone with ARCore):
// the camera moves with the phone in six degrees of freedom, the view is drawn into the session's
// own layer and, where the browser grants camera access, the camera's picture is the session's.
// A session needs a user's gesture, so the page's first tap asks for it; until it runs, and once
// it ended, was refused or is not offered, the session it wraps (the device's orientation) is the
// AR session, and a log line says why. The session's first pose is laid onto where the app's
// camera stood (WebXrSpace), so what was placed before it, and the photos restored at their
// stored poses, stay where they were.
//
// While a session runs, the app's frames run on the session's animation frames: the host hands
// over its frame (frameHost), and presents each one into the session layer's framebuffer at its
// view's viewport (presentTarget).
#include <functional>
#include <memory>
#include <string>

#include "services/camera/ArSession.h"
#include "services/camera/WebXrPose.h"

namespace services {

class WebXrArSession : public ArSession {
public:
    // insist: ask for a session even where the browser says it offers none (some answer no until
    // asked); either way a refusal falls back.
    WebXrArSession(std::shared_ptr<ArSession> fallback, bool insist);
    ~WebXrArSession() override;
    WebXrArSession(const WebXrArSession&) = delete;
    WebXrArSession& operator=(const WebXrArSession&) = delete;

    void start() override;
    void stop() override;
    void update() override;
    ArSessionState state() const override;
    ArPose cameraPose() const override;
    void cameraPose(const ArPose& pose) override;
    std::shared_ptr<engine::Texture> cameraImage() const override;
    bool cameraShownBehind() const override;
    float fieldOfView() const override;

    // The host's frame loop: runFrame runs one frame of the app; pageDrivesFrames(false) when a
    // session takes the frames over (the page's own animation frames must stop), true once it ended.
    struct FrameHost {
        std::function<void()> runFrame;
        std::function<void(bool)> pageDrivesFrames;
    };
    static void frameHost(FrameHost host);
    // While a session's frame runs: where the app's picture goes. False otherwise.
    static bool presentTarget(unsigned& framebuffer, int& x, int& y, int& width, int& height);

    // From the page.
    struct Frame {
        bool tracked = false;
        glm::vec3 position{0};
        glm::vec4 orientation{0, 0, 0, 1};
        float projectionYScale = 0;
        int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
        unsigned framebuffer = 0;
        unsigned cameraTexture = 0;
        int cameraWidth = 0, cameraHeight = 0;
    };
    enum class NotOffered { NoWebXr, NotHere, CannotSay, Refused, NotSetUp };
    void notOffered(NotOffered why, const std::string& browserSays);
    void offered();
    void began(bool cameraAccess);
    void frame(const Frame& frame);
    void ended();

private:
    std::shared_ptr<ArSession> _fallback;
    bool _running = false;
    bool _immersive = false;
    bool _fallbackHeldBack = false;  // stopped for the session, which has the camera
    bool _tracked = false;
    bool _poseFresh = false;
    bool _lastFrameTracked = false;
    WebXrSpace _space;
    ArPose _sessionPose;
    ArPose _pose;
    float _fieldOfView = 0;
    std::shared_ptr<engine::Texture> _cameraImage;
};

}  // namespace services
