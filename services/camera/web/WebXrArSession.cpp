/*
 * Runs the app inside a WebXR immersive AR session when the browser grants one, and passes
 * everything to a fallback session otherwise. The page's script reports through the exported
 * functions at the end, which forward to the one current session object. began() switches to the
 * immersive state, frame() stores what an animation frame brought and runs one app frame through
 * the host, and ended() returns to the fallback. Poses take two steps: frame() stores the
 * session's pose, and update(), expected within the app's frame, turns it into the app's space.
 * The framebuffer to draw into is valid only while that frame runs.
 */
#include "services/camera/web/WebXrArSession.h"

#include <emscripten/emscripten.h>

#include <cmath>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/render/Texture.h"

namespace services {
namespace {

// The page's side. Asks whether immersive AR is offered (unless told to insist), then asks for a
// session on the first tap or click (a session needs a user's gesture, as iOS's orientation
// permission does); the app's GL context is made compatible and drawn through a layer without
// multisampling (its framebuffer is the target of a blit). With a DOM overlay the page stays on
// top of the camera: the canvas, which has no frames of its own meanwhile, is made invisible but
// still takes the touches. Each animation frame of the session hands the app the view's pose,
// projection, viewport, the layer's framebuffer and the camera's picture, registered in
// Emscripten's GL tables so the app binds them by number (0, the canvas, for a layer without one).
EM_JS(void, pageOfferImmersiveAr, (int insist), {
    if (typeof window === "undefined" || Module.ormalineXr) return;
    const xr = Module.ormalineXr = {session: null, cameraId: 0};
    const describe = (e) => e && e.name ? e.name + (e.message ? ": " + e.message : "") : String(e);
    // Why, as WebXrArSession::NotOffered counts it, and the browser's own words.
    const notOffered = (why, error) => {
        const buffer = _ormaline_xr_text_buffer();
        stringToUTF8(error === undefined ? "" : describe(error), buffer, 512);
        _ormaline_xr_not_offered(why, buffer);
    };
    if (typeof navigator === "undefined" || !navigator.xr || typeof navigator.xr.requestSession !== "function") {
        // This answer comes while the WebXrArSession constructor is still running, unlike those
        // that arrive through promises.
        notOffered(0);
        return;
    }
    const onFrame = (time, frame) => {
        const session = xr.session;
        if (!session) return;
        session.requestAnimationFrame(onFrame);
        const layer = session.renderState && session.renderState.baseLayer;
        const pose = frame.getViewerPose(xr.space);
        const view = pose && pose.views && pose.views[0];
        if (!layer || !view) {
            // Without a pose or a layer the app still gets its frame, marked untracked, with the
            // identity rotation (w = 1) and an empty viewport, so nothing is offered to present
            // into.
            _ormaline_xr_frame(0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            return;
        }
        let framebuffer = 0;
        const target = layer.framebuffer;
        if (target) {
            // The number is stored on the framebuffer object itself, so one that comes back in
            // later frames keeps its entry instead of taking a new number each time.
            if (!target.name) {
                target.name = GL.getNewId(GL.framebuffers);
                GL.framebuffers[target.name] = target;
            }
            framebuffer = target.name;
        }
        const viewport = layer.getViewport(view);
        const place = view.transform || pose.transform;
        let camera = 0, cameraWidth = 0, cameraHeight = 0;
        if (xr.binding && view.camera) {
            const texture = xr.binding.getCameraImage(view.camera);
            if (texture) {
                // One number serves the camera's picture for the whole page: the table entry is
                // pointed at the texture of the current frame, as the texture handed out by WebXR
                // is only good within its own animation frame.
                if (!xr.cameraId) xr.cameraId = GL.getNewId(GL.textures);
                GL.textures[xr.cameraId] = texture;
                texture.name = xr.cameraId;
                camera = xr.cameraId;
                cameraWidth = view.camera.width;
                cameraHeight = view.camera.height;
            }
        }
        const p = place.position, o = place.orientation;
        _ormaline_xr_frame(1, p.x, p.y, p.z, o.x, o.y, o.z, o.w, view.projectionMatrix[5], viewport.x, viewport.y,
                           viewport.width, viewport.height, framebuffer, camera, cameraWidth, cameraHeight);
    };
    const begin = (session) => {
        const gl = GLctx;
        const compatible = gl && typeof gl.makeXRCompatible === "function" ? gl.makeXRCompatible() : undefined;
        return Promise.resolve(compatible).then(() => session.requestReferenceSpace("local")).then((space) => {
            const layer = new XRWebGLLayer(session, gl, {antialias: false, depth: false, stencil: false, alpha: true});
            session.updateRenderState({baseLayer: layer});
            const features = session.enabledFeatures;
            const cameraAccess = typeof XRWebGLBinding === "function" && (!features || features.includes("camera-access"));
            xr.binding = cameraAccess ? new XRWebGLBinding(session, gl) : null;
            xr.space = space;
            xr.session = session;
            const overlay = !!session.domOverlayState;
            if (overlay) {
                // The earlier inline opacity is remembered so that the end listener can put it
                // back.
                xr.opacity = Module.canvas.style.opacity;
                Module.canvas.style.opacity = "0";
            }
            session.addEventListener("end", () => {
                if (xr.session !== session) return;
                xr.session = null;
                if (overlay) Module.canvas.style.opacity = xr.opacity || "";
                if (xr.cameraId) GL.textures[xr.cameraId] = null;
                _ormaline_xr_ended();
            });
            _ormaline_xr_began(xr.binding ? 1 : 0);
            session.requestAnimationFrame(onFrame);
        }).catch((e) => {
            xr.session = null;
            try { session.end().catch(() => {}); } catch (ignored) {}
            notOffered(4, e);
        });
    };
    const request = () => {
        const init = {requiredFeatures: ["local"], optionalFeatures: ["camera-access", "dom-overlay", "hit-test"]};
        if (document.body) init.domOverlay = {root: document.body};
        let asked;
        try {
            // requestSession may throw at once instead of returning a rejected promise; the catch
            // turns that into a rejection, so both ways end in the same handler.
            asked = navigator.xr.requestSession("immersive-ar", init);
        } catch (e) {
            asked = Promise.reject(e);
        }
        Promise.resolve(asked).then(begin, (e) => notOffered(3, e));
    };
    const offer = () => {
        _ormaline_xr_offered();
        const ask = () => {
            window.removeEventListener("touchend", ask, true);
            window.removeEventListener("click", ask, true);
            request();
        };
        window.addEventListener("touchend", ask, true);
        window.addEventListener("click", ask, true);
    };
    if (insist || typeof navigator.xr.isSessionSupported !== "function") {
        // Skips the support question, either because the caller insists or because the browser has
        // no way to ask it. A refusal then shows up only after the tap, as reason 3.
        offer();
        return;
    }
    Promise.resolve(navigator.xr.isSessionSupported("immersive-ar")).then((supported) => {
        if (supported) offer();
        else notOffered(1);
    }, (e) => notOffered(2, e));
});

// Only asks for the end. The clean-up happens in the session's end listener, which also runs when
// the user or the browser ends the session. A rejection is ignored, since the session is then
// already ending.
EM_JS(void, pageEndImmersiveAr, (), {
    const xr = Module.ormalineXr;
    if (xr && xr.session) xr.session.end().catch(() => {});
});

// A texture the session owns and refills every frame: the app only draws it, never uploads or frees it.
class SessionCameraTexture : public engine::Texture {
public:
    // Takes the size for callers that ask for it, and gives up the CPU pixels at once: the picture
    // exists only on the GPU and under the session's ownership.
    SessionCameraTexture(int width, int height) : engine::Texture(width, height) {
        keepPixelsAfterUpload = false;
        pixels().clear();
        pixels().shrink_to_fit();
    }
    // Lets go of the handle before the base class is destroyed, because the texture behind it is
    // the session's to free.
    ~SessionCameraTexture() override { gpuHandle(0); }
    // Called with every frame that brings a picture. Clearing the dirty flag after setting the
    // handle keeps the emptied pixels from being taken for an upload.
    void show(unsigned handle) {
        gpuHandle(handle);
        gpuDirty(false);
    }
};

WebXrArSession* currentXrSession = nullptr;
// Kept apart from any session object, so the host can be set before a session is created and
// outlasts it.
WebXrArSession::FrameHost& host() {
    static WebXrArSession::FrameHost h;
    return h;
}

// Where the frame now running presents, while one of the session's runs.
struct PresentArea {
    // True only while frame() runs the host's frame; the other fields mean nothing when it is
    // false.
    bool active = false;
    unsigned framebuffer = 0;
    int x = 0, y = 0, width = 0, height = 0;
};
PresentArea& presentArea() {
    static PresentArea a;
    return a;
}

// The page writes the browser's error text here and passes the pointer straight back to
// notOffered, which copies it into a string. Its size must match the 512 given to stringToUTF8 in
// the script.
char textBuffer[512];

}  // namespace

WebXrArSession::WebXrArSession(std::shared_ptr<ArSession> fallback, bool insist) : _fallback(std::move(fallback)) {
    // Has to be set before the page is asked: a browser without WebXR answers inside the next
    // call, and the answer would otherwise find no session.
    currentXrSession = this;
    pageOfferImmersiveAr(insist ? 1 : 0);
}

WebXrArSession::~WebXrArSession() {
    // If a newer object has taken over as the current one, the browser's session is reported to
    // that one, so destroying this one must not end it.
    if (currentXrSession != this) return;
    currentXrSession = nullptr;
    if (_immersive) pageEndImmersiveAr();
}

void WebXrArSession::frameHost(FrameHost h) { host() = std::move(h); }

// Tells the renderer where the running frame belongs. Outside a session's frame, or in one without
// a pose, it returns false and leaves the outputs untouched.
bool WebXrArSession::presentTarget(unsigned& framebuffer, int& x, int& y, int& width, int& height) {
    const PresentArea& a = presentArea();
    if (!a.active) return false;
    framebuffer = a.framebuffer, x = a.x, y = a.y, width = a.width, height = a.height;
    return true;
}

// While the fallback is held back, the immersive session has the camera, so only the wish to run
// is noted; ended() acts on it.
void WebXrArSession::start() {
    _running = true;
    if (!_fallbackHeldBack) _fallback->start();
}

void WebXrArSession::stop() {
    _running = false;
    _fallback->stop();
}

// The fallback keeps updating during an immersive session unless it is held back, since its camera
// picture is then still needed for photos. A session pose is used once; without a new one _pose
// stays as it was.
void WebXrArSession::update() {
    if (!_fallbackHeldBack) _fallback->update();
    if (!_immersive) return;
    // Tracking is lost while the session's frames come without a viewer pose.
    _tracked = _lastFrameTracked;
    if (!_poseFresh) return;
    _poseFresh = false;
    // The first tracked pose ties the two spaces together: it is matched with _pose, where the
    // view stood, so the picture does not jump when the session begins. start() must come before
    // toApp(), which relies on that match.
    if (!_space.started()) {
        _space.start(_sessionPose, _pose);
        engine::Log::info("AR session: WebXR's first pose is where the view stood, its space turned by " +
                          std::to_string(static_cast<int>(std::lround(_space.turnDegrees()))) + " degrees");
    }
    _pose = _space.toApp(_sessionPose);
}

// A frame without a viewer pose gives Initializing, not None, so a short loss of tracking does not
// look like a stopped session.
ArSessionState WebXrArSession::state() const {
    if (!_immersive) return _fallback->state();
    if (!_running) return ArSessionState::None;
    return _tracked ? ArSessionState::Tracking : ArSessionState::Initializing;
}

ArPose WebXrArSession::cameraPose() const { return _immersive ? _pose : _fallback->cameraPose(); }

// During an immersive session a pose set from outside lasts until update() takes the next session
// pose. Set before the first one, it becomes the place that pose is matched with.
void WebXrArSession::cameraPose(const ArPose& pose) {
    if (_immersive) _pose = pose;
    else _fallback->cameraPose(pose);
}

std::shared_ptr<engine::Texture> WebXrArSession::cameraImage() const {
    // Without the session's picture, a photo holds the back camera's, whatever that is here.
    return _immersive && _cameraImage ? _cameraImage : _fallback->cameraImage();
}

// Without camera access the browser puts its own camera picture behind the app's, and there is no
// texture to draw.
bool WebXrArSession::cameraShownBehind() const { return _immersive && !_cameraImage; }

// 0 means that the session sets no field of view, either because none is running or because no
// tracked frame has come yet.
float WebXrArSession::fieldOfView() const { return _immersive ? _fieldOfView : 0; }

void WebXrArSession::notOffered(NotOffered why, const std::string& browserSays) {
    static constexpr const char* reasons[] = {
        "this browser has no WebXR",
        "the browser offers no immersive AR here",
        "the browser cannot say whether it offers immersive AR",
        "the browser refused the immersive AR session",
        "the immersive AR session could not be set up",
    };
    // The number comes from the page, so it is checked against the table before use. The order of
    // the reasons has to follow the numbers the script passes, 0 to 4.
    const auto index = static_cast<size_t>(why);
    std::string line = std::string("AR session: no WebXR (") +
                       (index < std::size(reasons) ? reasons[index] : "the browser gave no reason");
    if (!browserSays.empty()) line += ": " + engine::quoteForLog(browserSays);
    engine::Log::info(line + "); the view follows the device's orientation");
}

void WebXrArSession::offered() {
    engine::Log::info("AR session: the browser offers WebXR's immersive AR; the first tap starts it");
}

// Resets what an earlier session may have left, and starts _pose from the fallback's so that the
// view stays put until the first tracked frame. _space is made anew and therefore matched again
// with that pose.
void WebXrArSession::began(bool cameraAccess) {
    _immersive = true;
    _tracked = _poseFresh = _lastFrameTracked = false;
    _space = WebXrSpace();
    _pose = _fallback->cameraPose();
    _cameraImage.reset();
    if (cameraAccess) {
        // The session has the camera now; the back camera's own feed would only compete for it.
        _fallback->stop();
        // Remembered separately from _running, so that start() and update() leave the fallback
        // alone and ended() knows to start it again.
        _fallbackHeldBack = true;
    }
    engine::Log::info(std::string("AR session: WebXR's immersive AR started, six degrees of freedom; ") +
                      (cameraAccess ? "the camera's picture comes from the session"
                                    : "the browser shows the camera behind the view and a photo holds the back "
                                      "camera's picture, not the session's (no camera access)"));
    // From here on the session's animation frames drive the app through runFrame, so the page's
    // own loop is told to pause; ended() hands the drive back.
    if (host().pageDrivesFrames) host().pageDrivesFrames(false);
}

// Stores the frame's data first and runs the app's frame last, so an update() called from it sees
// this frame's pose. An untracked frame keeps the previous pose, field of view and picture.
void WebXrArSession::frame(const Frame& f) {
    if (!_immersive) return;
    _lastFrameTracked = f.tracked;
    if (f.tracked) {
        _sessionPose = poseFromWebXr(f.position, f.orientation);
        _poseFresh = true;
        // In a symmetric perspective matrix this scale is 1 / tan(half the vertical angle), so a
        // scale of 1 stands for 90 degrees.
        _fieldOfView = fieldOfViewOfProjection(f.projectionYScale);
        if (f.cameraTexture && f.cameraWidth > 0 && f.cameraHeight > 0) {
            // A new texture object is made only when the picture's size changes; otherwise the
            // same one takes the new handle, and those who hold it see the current picture.
            if (!_cameraImage || _cameraImage->width() != f.cameraWidth || _cameraImage->height() != f.cameraHeight)
                _cameraImage = std::make_shared<SessionCameraTexture>(f.cameraWidth, f.cameraHeight);
            static_cast<SessionCameraTexture&>(*_cameraImage).show(f.cameraTexture);
        }
    }
    PresentArea& area = presentArea();
    // An empty viewport or a missing pose leaves the area inactive, yet the app's frame below
    // still runs, so its logic goes on.
    area = {f.tracked && f.viewportWidth > 0 && f.viewportHeight > 0,
            f.framebuffer,
            f.viewportX,
            f.viewportY,
            f.viewportWidth,
            f.viewportHeight};
    if (host().runFrame) host().runFrame();
    // The session's framebuffer may be drawn into only during its own animation frame, so the
    // offer is withdrawn as soon as the app's frame returns.
    area.active = false;
}

// The pose is handed over before the fallback starts, and the fallback starts only if it was held
// back and the app still wants to run. Dropping the picture makes cameraImage() turn to the
// fallback again.
void WebXrArSession::ended() {
    if (!_immersive) return;
    _immersive = false;
    // The orientation carries on from where the session left the camera.
    _fallback->cameraPose(_pose);
    if (_fallbackHeldBack && _running) _fallback->start();
    _fallbackHeldBack = false;
    _cameraImage.reset();
    _fieldOfView = 0;
    engine::Log::info("AR session: the WebXR session ended; the view follows the device's orientation again");
    if (host().pageDrivesFrames) host().pageDrivesFrames(true);
}

}  // namespace services

extern "C" {

// Gives the page a place in the program's memory to write error text to; each use overwrites the
// last.
EMSCRIPTEN_KEEPALIVE char* ormaline_xr_text_buffer() { return services::textBuffer; }

EMSCRIPTEN_KEEPALIVE void ormaline_xr_not_offered(int why, const char* browserSays) {
    if (services::currentXrSession)
        services::currentXrSession->notOffered(static_cast<services::WebXrArSession::NotOffered>(why),
                                      browserSays ? browserSays : "");
}

EMSCRIPTEN_KEEPALIVE void ormaline_xr_offered() {
    if (services::currentXrSession) services::currentXrSession->offered();
}

EMSCRIPTEN_KEEPALIVE void ormaline_xr_began(int cameraAccess) {
    if (services::currentXrSession) services::currentXrSession->began(cameraAccess != 0);
}

EMSCRIPTEN_KEEPALIVE void ormaline_xr_ended() {
    if (services::currentXrSession) services::currentXrSession->ended();
}

EMSCRIPTEN_KEEPALIVE void ormaline_xr_frame(int tracked, double px, double py, double pz, double qx, double qy,
                                            double qz, double qw, double yScale, int vx, int vy, int vw, int vh,
                                            int framebuffer, int camera, int cameraWidth, int cameraHeight) {
    if (!services::currentXrSession) return;
    services::WebXrArSession::Frame f;
    f.tracked = tracked != 0;
    f.position = {static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz)};
    f.orientation = {static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz), static_cast<float>(qw)};
    f.projectionYScale = static_cast<float>(yScale);
    f.viewportX = vx, f.viewportY = vy, f.viewportWidth = vw, f.viewportHeight = vh;
    // Framebuffer 0 stands for the canvas and camera 0 for no picture; negative numbers are
    // brought to 0 before the conversion to unsigned would make them huge.
    f.framebuffer = static_cast<unsigned>(framebuffer > 0 ? framebuffer : 0);
    f.cameraTexture = static_cast<unsigned>(camera > 0 ? camera : 0);
    f.cameraWidth = cameraWidth, f.cameraHeight = cameraHeight;
    services::currentXrSession->frame(f);
}

}  // extern "C"
