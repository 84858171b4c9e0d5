#include "services/camera/web/BrowserCamera.h"

#include <emscripten/emscripten.h>

#include <map>
#include <utility>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTarget.h"

namespace services {
namespace {

// What the page answers to the request for the camera.
enum Failure { REFUSED = 1, NO_CAMERA = 2, OTHER = 3 };

// Opens the camera: a stream number the answers come back with (ormaline_browser_camera_*).
// The video element is muted and inline, so it plays without a tap and never goes full screen; it
// sits in the page (one transparent pixel) because a browser may stop painting, and so stop
// announcing the frames of, a video that is not in the document.
EM_JS(int, pageCameraOpen, (int selfie), {
    const all = Module.ormalineCamera || (Module.ormalineCamera = {next: 1, streams: {}});
    const id = all.next++;
    const entry = all.streams[id] = {video: null, stream: null, frames: 0, uploadedFrames: -1, uploadedTime: -1,
                                     errorName: "", errorMessage: "", ready: false, selfie: !!selfie};
    const fail = (kind, name, message) => {
        if (!all.streams[id]) return;
        entry.errorName = name;
        entry.errorMessage = message;
        _ormaline_browser_camera_failed(id, kind);
    };
    const devices = typeof navigator !== "undefined" && navigator.mediaDevices;
    if (!devices || !devices.getUserMedia) {
        // Answers later rather than at once: the C++ side learns the stream number only when this
        // function returns and registers it after that, so an immediate answer would find no feed
        // and leave it in Opening for good.
        setTimeout(() => fail(2, "NotFoundError", "this page has no navigator.mediaDevices (it needs a secure origin)"), 0);
        return id;
    }
    devices.getUserMedia({video: {facingMode: selfie ? "user" : "environment"}, audio: false}).then((stream) => {
        if (!all.streams[id]) {
            // The stream was closed while the user was still being asked. No entry holds these
            // tracks any more, so they are stopped here, or the camera would stay on.
            stream.getTracks().forEach((t) => t.stop());
            return;
        }
        const video = document.createElement("video");
        video.muted = true;
        video.playsInline = true;
        video.setAttribute("muted", "");
        video.setAttribute("playsinline", "");
        video.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;pointer-events:none";
        document.body.appendChild(video);
        entry.video = video;
        entry.stream = stream;
        if (video.requestVideoFrameCallback) {
            // requestVideoFrameCallback fires once per request, so the counter asks again after
            // each picture. The chain ends when pageCameraClose sets entry.video to null. Browsers
            // without this call leave frames at 0, and pageCameraUpload then tells pictures apart
            // by currentTime alone.
            const counted = () => {
                entry.frames++;
                if (entry.video) video.requestVideoFrameCallback(counted);
            };
            video.requestVideoFrameCallback(counted);
        }
        const ready = () => {
            if (!all.streams[id] || entry.ready || !video.videoWidth) return;
            entry.ready = true;
            _ormaline_browser_camera_opened(id);
        };
        video.addEventListener("loadeddata", ready);
        video.addEventListener("resize", ready);
        video.srcObject = stream;
        video.play().then(ready, (e) => fail(3, (e && e.name) || "Error", (e && e.message) || String(e)));
    }, (e) => {
        const name = (e && e.name) || "Error";
        const kind = name === "NotAllowedError" ? 1 : (name === "NotFoundError" || name === "OverconstrainedError") ? 2 : 3;
        fail(kind, name, (e && e.message) || String(e));
    });
    return id;
});

// Deleting the entry comes first: a late permission answer, loadeddata event or play() rejection
// then finds no stream under the number and stays silent. A second close of the same number
// returns early.
EM_JS(void, pageCameraClose, (int id), {
    const all = Module.ormalineCamera;
    const entry = all && all.streams[id];
    if (!entry) return;
    delete all.streams[id];
    if (entry.stream) entry.stream.getTracks().forEach((t) => t.stop());
    if (entry.video) {
        entry.video.srcObject = null;
        entry.video.remove();
        entry.video = null;
    }
});

// Gives 0 for a closed stream and also while the video does not know its size yet; shapeTexture()
// takes both as a reason to wait.
EM_JS(int, pageCameraWidth, (int id), {
    const entry = Module.ormalineCamera && Module.ormalineCamera.streams[id];
    return entry && entry.video ? entry.video.videoWidth : 0;
});

EM_JS(int, pageCameraHeight, (int id), {
    const entry = Module.ormalineCamera && Module.ormalineCamera.streams[id];
    return entry && entry.video ? entry.video.videoHeight : 0;
});

// The error's name or message (which: 0, 1) into a buffer of the program's.
EM_JS(void, pageCameraError, (int id, int which, char* buffer, int size), {
    const entry = Module.ormalineCamera && Module.ormalineCamera.streams[id];
    stringToUTF8(entry ? (which ? entry.errorMessage : entry.errorName) : "", buffer, size);
});

// Puts the video's newest picture into the GL texture (one of the app's own, by its GL name) when
// the video has one it has not had: 1 when it did, 0 when there is nothing new, -1 when the
// video's size is no longer the texture's (the program makes the texture anew, then asks again).
// Rows go up bottom first, as every texture of the app has them; the GL state it touches is put
// back as it was, so the renderer's idea of it stays true.
EM_JS(int, pageCameraUpload, (int id, int texture, int width, int height), {
    const entry = Module.ormalineCamera && Module.ormalineCamera.streams[id];
    const video = entry && entry.video;
    if (!video || video.readyState < 2 || !video.videoWidth) return 0;
    if (video.videoWidth !== width || video.videoHeight !== height) return -1;
    if (entry.frames === entry.uploadedFrames && video.currentTime === entry.uploadedTime) return 0;
    const gl = GLctx;
    const target = GL.textures[texture];
    if (!gl || !target) return 0;
    const bound = gl.getParameter(gl.TEXTURE_BINDING_2D);
    const unpackBuffer = gl.getParameter(gl.PIXEL_UNPACK_BUFFER_BINDING);
    const flip = gl.getParameter(gl.UNPACK_FLIP_Y_WEBGL);
    const premultiply = gl.getParameter(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL);
    if (unpackBuffer) gl.bindBuffer(gl.PIXEL_UNPACK_BUFFER, null);
    gl.bindTexture(gl.TEXTURE_2D, target);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE, video);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, flip);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, premultiply);
    gl.bindTexture(gl.TEXTURE_2D, bound);
    if (unpackBuffer) gl.bindBuffer(gl.PIXEL_UNPACK_BUFFER, unpackBuffer);
    entry.uploadedFrames = entry.frames;
    entry.uploadedTime = video.currentTime;
    return 1;
});

// Open streams by number. The pointers are weak so that being listed here does not keep a feed
// alive after its camera is destroyed; the exported functions lock them before use.
std::map<int, std::weak_ptr<BrowserCamera::Feed>>& feeds() {
    static std::map<int, std::weak_ptr<BrowserCamera::Feed>> all;
    return all;
}

// stringToUTF8 cuts the text to fit the size it is given, terminator included, so at most 511
// bytes arrive. The text is empty once the stream's entry is gone.
std::string pageError(int stream, int which) {
    char text[512];
    pageCameraError(stream, which, text, sizeof text);
    return text;
}

}  // namespace

// The state and logic behind one BrowserCamera, held by a shared pointer so that the frame system,
// posted tasks and the page's answers can refer to it weakly. State goes from Closed to Opening to
// Open, and close() leads back to Closed. Refused and Failed are final, because open() is only
// called from Closed. The feed must be owned by a shared_ptr before open() runs, which registers
// weak_from_this().
struct BrowserCamera::Feed : std::enable_shared_from_this<Feed> {
    enum class State { Closed, Opening, Open, Refused, Failed };

    CameraFacing facing;
    Fallback fallback;
    std::function<void()> onRefused;
    State state = State::Closed;
    int stream = 0;
    // The camera that took over where the browser has none (the rendered place for the back one).
    std::shared_ptr<CameraDevice> standIn;
    std::shared_ptr<engine::Texture> texture;
    TextureCallback previewCallback;
    // Photos asked for before the first picture wait here; serveCaptures() empties the list, as do
    // a failure and a takeover.
    std::vector<TextureCallback> captures;
    bool previewRequested = false;
    // Keeps the missing GPU context to one error line, although frame() tries again on later
    // frames.
    bool toldNoGpu = false;
    // Pictures uploaded over the feed's whole life, so previewTexture() still has the last one
    // after a stop. framesSinceStart restarts at zero with every opening and tells whether the
    // current stream has delivered anything.
    long frames = 0;
    long framesSinceStart = 0;
    double lastFrameMs = 0;

    std::string name() const { return std::string(toString(facing)) + " camera"; }

    void open() {
        stream = pageCameraOpen(facing == CameraFacing::FRONT ? 1 : 0);
        feeds()[stream] = weak_from_this();
        state = State::Opening;
        framesSinceStart = 0;
        engine::Log::info(name() + ": asking the browser for its " +
                          (facing == CameraFacing::FRONT ? "user" : "environment") + " camera");
    }

    // May be called with no stream open. Only Opening and Open turn into Closed, so a feed that
    // was refused or has failed is not reopened by a later stop and start. The texture is left
    // with its last picture.
    void close() {
        if (stream) {
            pageCameraClose(stream);
            feeds().erase(stream);
        }
        stream = 0;
        framesSinceStart = 0;
        if (state == State::Opening || state == State::Open) state = State::Closed;
    }

    void opened() {
        if (state != State::Opening) return;
        state = State::Open;
        engine::Log::info(name() + ": the browser's camera delivers " + std::to_string(pageCameraWidth(stream)) +
                          " x " + std::to_string(pageCameraHeight(stream)));
    }

    void failed(int kind) {
        // Open counts too: loadeddata can report the stream as opened before the promise of play()
        // is rejected.
        if (state != State::Opening && state != State::Open) return;
        // Both texts live in the page's entry for the stream, which close() deletes, so they have
        // to be read before it.
        const std::string errorName = pageError(stream, 0), message = pageError(stream, 1);
        close();
        const std::string why = engine::quoteForLog(errorName) + ": " + engine::quoteForLog(message);
        if (kind == REFUSED) {
            state = State::Refused;
            engine::Log::info(name() + ": the user refused the page the camera (" + why + ")");
            if (onRefused) onRefused();
        } else if (kind == NO_CAMERA && fallback) {
            engine::Log::info(name() + ": the browser has no camera (" + why + "); filming the rendered place instead");
            takeOver(fallback());
        } else if (kind == NO_CAMERA) {
            state = State::Failed;
            engine::Log::info(name() + ": the browser has no such camera (" + why + ")");
        } else {
            state = State::Failed;
            engine::Log::error(name() + ": the browser's camera failed: " + why);
        }
        if (!standIn && !captures.empty()) {
            captures.clear();
            engine::Log::error(name() + ": no photo, the camera is unavailable");
        }
    }

    // Hands over what was asked of this feed so far: the preview, if one is wanted, and then the
    // waiting photos. State becomes Failed because the feed's own stream is finished; the camera's
    // methods look at standIn before state. If the fallback returned no camera, that Failed state
    // is what makes isAvailable() false.
    void takeOver(std::shared_ptr<CameraDevice> camera) {
        state = State::Failed;
        standIn = std::move(camera);
        if (!standIn) return;
        if (previewRequested) standIn->startPreview(previewCallback);
        auto pending = std::move(captures);
        captures.clear();
        for (auto& callback : pending) standIn->capturePhoto(std::move(callback));
    }

    // Makes the preview texture the video's size (again after a lost GPU context took its GPU
    // copy): an upload of the picture replaces its contents, never its shape. Opaque black until
    // the first picture.
    bool shapeTexture() {
        const int w = pageCameraWidth(stream), h = pageCameraHeight(stream);
        // The size is still unknown or the stream is gone; frame() comes back here on the next
        // frame.
        if (w <= 0 || h <= 0) return false;
        if (!texture) {
            texture = std::make_shared<engine::Texture>(w, h, engine::TextureFormat::RGBA32);
            texture->name = name();
            texture->keepPixelsAfterUpload = false;
        } else {
            if (texture->width() != w || texture->height() != h)
                engine::Log::info(name() + ": the picture is now " + std::to_string(w) + " x " + std::to_string(h));
            texture->reinitialize(w, h);
        }
        texture->fill({0, 0, 0, 255});
        texture->apply();
        // A handle of 0 even after apply() means there was no GPU context to create the texture
        // in.
        if (texture->gpuHandle() != 0) return true;
        if (!toldNoGpu) engine::Log::error(name() + ": no GPU context, so the camera's pictures cannot be shown");
        toldNoGpu = true;
        return false;
    }

    // Runs once per app frame. It prepares the texture if it has no GPU copy, uploads a picture if
    // the video has a new one, and only then updates the counters and runs callbacks, so a
    // callback finds the picture already in the texture.
    void frame() {
        if (state != State::Open) return;
        if ((!texture || texture->gpuHandle() == 0) && !shapeTexture()) return;
        int result =
            pageCameraUpload(stream, static_cast<int>(texture->gpuHandle()), texture->width(), texture->height());
        // The video changed size, as when a phone is turned: a 640 x 480 texture and a 480 x 640
        // video give -1. The texture is reshaped and the upload repeated in the same frame; if the
        // size differs yet again, the next frame deals with it.
        if (result < 0) {
            if (!shapeTexture()) return;
            result =
                pageCameraUpload(stream, static_cast<int>(texture->gpuHandle()), texture->width(), texture->height());
        }
        if (result != 1) return;
        ++frames;
        ++framesSinceStart;
        lastFrameMs = emscripten_get_now();
        // Only the first picture after an opening is announced; later ones replace the contents of
        // the same texture. The callback is copied because it may call stopPreview(), which clears
        // previewCallback while it would still be running.
        if (framesSinceStart == 1 && previewRequested && previewCallback) {
            auto callback = previewCallback;
            callback(texture);
        }
        serveCaptures();
    }

    // A photo is a texture of its own with its pixels on the CPU too (the selfie is cut from
    // them): the picture shown now, copied on the GPU and read back once.
    void serveCaptures() {
        if (captures.empty() || !texture || framesSinceStart == 0) return;
        // The list is taken out before any callback runs, since a callback may ask for another
        // photo and so append to captures. Such a photo waits for the next call instead of
        // disturbing this loop.
        auto pending = std::move(captures);
        captures.clear();
        for (auto& callback : pending) {
            // The blit goes through a render target because the preview texture keeps no pixels on
            // the CPU; readBack() then makes a separate texture, so the next video picture does
            // not change the photo.
            engine::RenderTarget target(texture->width(), texture->height(), 0, engine::TextureFormat::RGBA32);
            engine::Graphics::blit(*texture, &target);
            auto photo = engine::Graphics::readBack(&target, engine::TextureFormat::RGBA32);
            if (!photo) {
                engine::Log::error(name() + ": no photo, the picture could not be read");
                continue;
            }
            photo->name = name() + " photo";
            callback(photo);
        }
        // A stream opened just for a photo, or kept open for one after stopPreview(), ends here,
        // unless a callback asked for another photo or started the preview.
        if (!previewRequested && captures.empty()) close();
    }
};

BrowserCamera::BrowserCamera(CameraFacing facing, Fallback fallback, std::function<void()> onRefused)
    : _feed(std::make_shared<Feed>()) {
    _feed->facing = facing;
    _feed->fallback = std::move(fallback);
    _feed->onRefused = std::move(onRefused);
    // The system registered below is not removed when the camera is destroyed, so it holds the
    // feed weakly and then does nothing. While frame() runs, the locked pointer keeps the feed
    // alive even if a callback destroys the camera.
    std::weak_ptr<Feed> weak = _feed;
    engine::FrameLoop::addSystem(engine::FrameStage::AfterUpdate, [weak] {
        if (auto feed = weak.lock()) feed->frame();
    });
}

// The video element and its tracks belong to the page and would go on without this; destroying the
// feed alone does not stop them.
BrowserCamera::~BrowserCamera() { _feed->close(); }

CameraFacing BrowserCamera::facing() const { return _feed->facing; }

// Optimistic before the first opening: a camera in Closed or Opening counts as available, since
// only the browser's answer can rule it out.
bool BrowserCamera::isAvailable() const {
    if (_feed->standIn) return _feed->standIn->isAvailable();
    return _feed->state != Feed::State::Refused && _feed->state != Feed::State::Failed;
}

// From Closed this opens the stream, and the callback follows with the first picture. During
// Opening it only replaces the callback. If pictures are already coming, frame() will not announce
// a first one again, so the callback is posted to the main thread and runs after this call has
// returned.
void BrowserCamera::startPreview(TextureCallback onPreview) {
    Feed& f = *_feed;
    if (f.standIn) return f.standIn->startPreview(std::move(onPreview));
    f.previewCallback = std::move(onPreview);
    f.previewRequested = true;
    if (f.state == Feed::State::Closed) return f.open();
    if (f.state == Feed::State::Open && f.framesSinceStart > 0 && f.previewCallback)
        engine::MainThread::post([weak = std::weak_ptr<Feed>(_feed)] {
            // The preview may have been stopped, given another callback or destroyed since the
            // post, so everything is looked up again and the callback current by then is the one
            // that runs.
            auto feed = weak.lock();
            if (feed && feed->previewRequested && feed->previewCallback && feed->texture)
                feed->previewCallback(feed->texture);
        });
}

void BrowserCamera::stopPreview() {
    Feed& f = *_feed;
    if (f.standIn) return f.standIn->stopPreview();
    f.previewRequested = false;
    f.previewCallback = nullptr;
    // With a photo still waiting the stream stays open, and serveCaptures() closes it after taking
    // the photo.
    if (f.captures.empty()) f.close();
}

bool BrowserCamera::isPlaying() const {
    if (_feed->standIn) return _feed->standIn->isPlaying();
    // True from the request on, even before a picture has come; isLive() is the stricter question.
    return _feed->previewRequested && (_feed->state == Feed::State::Opening || _feed->state == Feed::State::Open);
}

std::shared_ptr<engine::Texture> BrowserCamera::previewTexture() const {
    if (_feed->standIn) return _feed->standIn->previewTexture();
    // Null until the first picture, so no caller is handed the black texture that shapeTexture()
    // prepares.
    return _feed->frames > 0 ? _feed->texture : nullptr;
}

long BrowserCamera::frameCount() const { return _feed->standIn ? _feed->standIn->frameCount() : _feed->frames; }

bool BrowserCamera::isLive() const {
    const Feed& f = *_feed;
    if (f.standIn) return f.standIn->isLive();
    // STALL_SECONDS is in seconds and the clock in milliseconds: with 2.0, a picture uploaded at
    // 10000 ms counts as live until just before 12000 ms.
    return f.state == Feed::State::Open && f.framesSinceStart > 0 &&
           emscripten_get_now() - f.lastFrameMs < STALL_SECONDS * 1000;
}

// Queues the photo and makes sure something will serve it: a closed stream is opened, one still
// opening serves it with its first picture, and one already delivering gets a posted task. An
// unavailable camera logs an error and does not run the callback.
void BrowserCamera::capturePhoto(TextureCallback onPhoto) {
    Feed& f = *_feed;
    if (f.standIn) return f.standIn->capturePhoto(std::move(onPhoto));
    if (!isAvailable()) {
        engine::Log::error(f.name() + ": no photo, the camera is unavailable");
        return;
    }
    if (!onPhoto) return;
    f.captures.push_back(std::move(onPhoto));
    if (f.state == Feed::State::Closed) return f.open();
    // A picture is already there: the shot is now, on the main thread after this call returns.
    if (f.state == Feed::State::Open && f.framesSinceStart > 0)
        engine::MainThread::post([weak = std::weak_ptr<Feed>(_feed)] {
            // If frame() has served the photo before this task runs, the list is empty and the
            // call does nothing.
            if (auto feed = weak.lock()) feed->serveCaptures();
        });
}

int BrowserCamera::stream() const { return _feed->state == Feed::State::Open ? _feed->stream : 0; }

}  // namespace services

extern "C" {

// A number that is no longer listed belongs to a stream closed in the meantime, and its answer is
// dropped.
EMSCRIPTEN_KEEPALIVE void ormaline_browser_camera_opened(int stream) {
    auto it = services::feeds().find(stream);
    if (it == services::feeds().end()) return;
    if (auto feed = it->second.lock()) feed->opened();
}

// The locked pointer keeps the feed alive through failed(), whose onRefused callback may destroy
// the camera, and whose close() erases the map entry found here.
EMSCRIPTEN_KEEPALIVE void ormaline_browser_camera_failed(int stream, int kind) {
    auto it = services::feeds().find(stream);
    if (it == services::feeds().end()) return;
    if (auto feed = it->second.lock()) feed->failed(kind);
}
}
