#include "services/media/web/BrowserMp4Recorder.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"

namespace services {
namespace {

// The recorder starts once the microphone has answered: a track added to a running MediaRecorder
// ends its recording. The microphone is asked in the same frame as the recorder is made, so the
// answer awaited is looked for after that frame's work (a microtask); a microphone the browser
// has not answered within a few seconds (a prompt left open) is not waited for any longer.
// MP4 (H.264, with AAC where the browser encodes it, else Opus) where the browser records it, WebM
// otherwise. A type that records no video at all is refused at once.
EM_JS(int, pageRecorderOpen, (int width, int height, int bitRate), {
    if (typeof MediaRecorder === "undefined") return 0;
    const silent = ["video/mp4;codecs=avc1.640028", "video/mp4;codecs=avc1", "video/mp4", "video/webm;codecs=vp9",
                    "video/webm;codecs=vp8", "video/webm"];
    const withSound = ["video/mp4;codecs=avc1.640028,mp4a.40.2", "video/mp4;codecs=avc1,mp4a.40.2",
                       "video/mp4;codecs=avc1,opus", "video/webm;codecs=vp9,opus", "video/webm;codecs=vp8,opus",
                       "video/webm", "video/mp4"];
    if (!silent.some((t) => MediaRecorder.isTypeSupported(t))) return 0;
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d");
    const stream = canvas.captureStream(0);
    const all = Module.ormalineRecorders || (Module.ormalineRecorders = {next: 1});
    const id = all.next++;
    const r = {canvas, context, stream, chunks: [], recorder: null, type: "", audio: null, started: false,
               image: context.createImageData(width, height), whenStarted: []};
    all[id] = r;
    const begin = (mic) => {
        if (r.started || all[id] !== r) return;
        r.started = true;
        const track = mic && mic.getAudioTracks()[0];
        if (track && track.readyState === "live") {
            // The recording's own copy: the microphone is released when the recording stops, and
            // the sound runs to the last frame.
            r.audio = track.clone();
            r.stream.addTrack(r.audio);
        }
        r.type = r.audio ? withSound.find((t) => MediaRecorder.isTypeSupported(t)) : undefined;
        if (r.audio && !r.type) {  // no type records sound here: the video is still worth having
            r.stream.removeTrack(r.audio);
            r.audio.stop();
            r.audio = null;
        }
        if (!r.type) r.type = silent.find((t) => MediaRecorder.isTypeSupported(t));
        try {
            r.recorder = new MediaRecorder(r.stream, {mimeType: r.type, videoBitsPerSecond: bitRate,
                                                      audioBitsPerSecond: 128000});
            r.recorder.ondataavailable = (e) => { if (e.data && e.data.size) r.chunks.push(e.data); };
            r.recorder.start(1000);
            r.type = r.recorder.mimeType || r.type;  // what the browser really records
            console.log("Recording: the browser records " + r.type);
        } catch (e) {
            console.error("Recording: the browser's recorder did not start (" + r.type + "): " + e);
            r.recorder = null;
        }
        const waiting = r.whenStarted;
        r.whenStarted = [];
        waiting.forEach((f) => f());
    };
    Promise.resolve().then(() => {
        const mic = Module.ormalineMicrophone;
        if (!mic || !mic.pending) return begin(mic ? mic.stream : null);
        setTimeout(() => begin(null), 3000);
        mic.pending.then(begin);
    });
    return id;
});

// The frame's rows are bottom-up, the canvas's top-down.
EM_JS(void, pageRecorderFrame, (int id, const unsigned char* pixels, int width, int height), {
    const r = Module.ormalineRecorders && Module.ormalineRecorders[id];
    if (!r) return;
    const row = width * 4;
    for (let y = 0; y < height; y++) {
        const from = pixels + (height - 1 - y) * row;
        r.image.data.set(HEAPU8.subarray(from, from + row), y * row);
    }
    r.context.putImageData(r.image, 0, 0);
    const track = r.stream.getVideoTracks()[0];
    if (track && track.requestFrame) track.requestFrame();
});

// The file is the path given with the extension of the type recorded; its length says which
// (the page's entry gets 0 when nothing could be written).
EM_JS(void, pageRecorderFinish, (int id, const char* stem), {
    const r = Module.ormalineRecorders && Module.ormalineRecorders[id];
    const base = UTF8ToString(stem);
    if (!r) {
        _ormaline_browser_recording_written(id, 0, 0);
        return;
    }
    const finish = () => {
        const release = () => {
            r.stream.getTracks().forEach((t) => t.stop());
            delete Module.ormalineRecorders[id];
        };
        if (!r.recorder) {
            release();
            _ormaline_browser_recording_written(id, 0, 0);
            return;
        }
        r.recorder.onstop = () => {
            const webm = (r.type || "").startsWith("video/webm");
            const file = base + (webm ? ".webm" : ".mp4");
            new Blob(r.chunks, {type: r.type}).arrayBuffer().then((buffer) => {
                let ok = buffer.byteLength > 0 ? 1 : 0;
                try {
                    if (ok) FS.writeFile(file, new Uint8Array(buffer));
                    else console.error("Recording: the browser recorded nothing");
                } catch (e) {
                    console.error("Recording: cannot write " + file + ": " + e);
                    ok = 0;
                }
                release();
                _ormaline_browser_recording_written(id, ok, webm ? 2 : 1);
            });
        };
        r.recorder.stop();
    };
    if (r.started) finish();
    else r.whenStarted.push(finish);
});

EM_JS(void, pageRecorderDiscard, (int id), {
    const r = Module.ormalineRecorders && Module.ormalineRecorders[id];
    if (!r) return;
    if (r.recorder) {
        r.recorder.onstop = null;
        if (r.recorder.state !== "inactive") r.recorder.stop();
    }
    r.stream.getTracks().forEach((t) => t.stop());
    delete Module.ormalineRecorders[id];
});

std::map<int, BrowserMp4Recorder*>& recorders() {
    static std::map<int, BrowserMp4Recorder*> all;
    return all;
}

int recordingCounter = 0;

}  // namespace

BrowserMp4Recorder::BrowserMp4Recorder(const RecorderSettings& settings) : _settings(settings) {
    _settings.width = std::max(2, settings.width + (settings.width & 1));
    _settings.height = std::max(2, settings.height + (settings.height & 1));
    _id = pageRecorderOpen(_settings.width, _settings.height, settings.videoBitRate);
    if (!_id) {
        engine::Log::error("Recording: this browser records no video (no MediaRecorder for MP4 or WebM)");
        _accepting = false;
        return;
    }
    recorders()[_id] = this;
}

BrowserMp4Recorder::~BrowserMp4Recorder() {
    if (!_id) return;
    recorders().erase(_id);
    // Never finished, or finished but not yet written: nobody waits for the file any more.
    if (!_finishing) pageRecorderDiscard(_id);
}

std::shared_ptr<engine::RenderTarget> BrowserMp4Recorder::acquireFrame() {
    if (!_frame) {
        _frame = std::make_shared<engine::RenderTarget>(_settings.width, _settings.height, 0);
        _frame->name = "Recording frame";
    }
    return _frame;
}

void BrowserMp4Recorder::commitFrame(engine::RenderTarget& frame, long long) {
    if (!_accepting || frame.width() != _settings.width || frame.height() != _settings.height) return;
    if (!_readBack) _readBack = std::make_unique<engine::Texture>(_settings.width, _settings.height);
    engine::RenderTarget* previous = engine::RenderTarget::active();
    engine::RenderTarget::active(&frame);
    const bool ok = engine::Graphics::readPixels(*_readBack, 0, 0, frame.width(), frame.height());
    engine::RenderTarget::active(previous);
    if (ok) _send(*_readBack);
}

void BrowserMp4Recorder::commitFrame(const engine::Texture& frame, long long) {
    if (!_accepting || frame.width() != _settings.width || frame.height() != _settings.height ||
        frame.format() != engine::TextureFormat::RGBA32)
        return;
    _send(frame);
}

void BrowserMp4Recorder::_send(const engine::Texture& frame) {
    if (frame.pixels().size() < static_cast<size_t>(_settings.width) * static_cast<size_t>(_settings.height) * 4) return;
    pageRecorderFrame(_id, frame.pixels().data(), _settings.width, _settings.height);
}

void BrowserMp4Recorder::finishWriting() {
    if (!_accepting) return;
    _accepting = false;
    _finishing = true;
    _path = "/tmp/OrmalineRecording-" + std::to_string(++recordingCounter);
    pageRecorderFinish(_id, _path.c_str());
}

bool BrowserMp4Recorder::finishing() const { return _finishing; }

void BrowserMp4Recorder::written(int id, bool ok, bool webm) {
    auto it = recorders().find(id);
    if (it == recorders().end()) return;
    BrowserMp4Recorder& r = *it->second;
    r._finishing = false;
    r._path += webm ? ".webm" : ".mp4";
    if (!ok) {
        engine::Log::error("Recording: the browser's video could not be written");
        return;
    }
    if (r._settings.onFinished)
        engine::MainThread::post([callback = r._settings.onFinished, file = r._path] { callback(file); });
}

}  // namespace services

extern "C" EMSCRIPTEN_KEEPALIVE void ormaline_browser_recording_written(int id, int ok, int container) {
    services::BrowserMp4Recorder::written(id, ok != 0, container == 2);
}
