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

EM_JS(int, pageRecorderOpen, (int width, int height, int bitRate), {
    if (typeof MediaRecorder === "undefined") return 0;
    const types = ["video/mp4;codecs=avc1.640028", "video/mp4;codecs=avc1", "video/mp4", "video/webm;codecs=vp9", "video/webm"];
    const type = types.find((t) => MediaRecorder.isTypeSupported(t));
    if (!type) return 0;
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d");
    const stream = canvas.captureStream(0);
    const recorder = new MediaRecorder(stream, {mimeType: type, videoBitsPerSecond: bitRate});
    const chunks = [];
    recorder.ondataavailable = (e) => { if (e.data && e.data.size) chunks.push(e.data); };
    recorder.start(1000);
    const all = Module.ormalineRecorders || (Module.ormalineRecorders = {next: 1});
    const id = all.next++;
    all[id] = {canvas, context, stream, recorder, chunks, type, image: context.createImageData(width, height)};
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

EM_JS(void, pageRecorderFinish, (int id, const char* path), {
    const r = Module.ormalineRecorders && Module.ormalineRecorders[id];
    const file = UTF8ToString(path);
    if (!r) {
        _ormaline_browser_recording_written(id, 0);
        return;
    }
    r.recorder.onstop = () => {
        new Blob(r.chunks, {type: r.type}).arrayBuffer().then((buffer) => {
            let ok = 1;
            try {
                FS.writeFile(file, new Uint8Array(buffer));
            } catch (e) {
                console.error("Recording: cannot write " + file + ": " + e);
                ok = 0;
            }
            r.stream.getTracks().forEach((t) => t.stop());
            delete Module.ormalineRecorders[id];
            _ormaline_browser_recording_written(id, ok);
        });
    };
    r.recorder.stop();
});

EM_JS(void, pageRecorderDiscard, (int id), {
    const r = Module.ormalineRecorders && Module.ormalineRecorders[id];
    if (!r) return;
    r.recorder.onstop = null;
    if (r.recorder.state !== "inactive") r.recorder.stop();
    r.stream.getTracks().forEach((t) => t.stop());
    delete Module.ormalineRecorders[id];
});

std::map<int, BrowserMp4Recorder*>& recorders() {
    static std::map<int, BrowserMp4Recorder*> all;
    return all;
}

int counter = 0;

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
    _path = "/tmp/OrmalineRecording-" + std::to_string(++counter) + ".mp4";
    pageRecorderFinish(_id, _path.c_str());
}

bool BrowserMp4Recorder::finishing() const { return _finishing; }

void BrowserMp4Recorder::written(int id, bool ok) {
    auto it = recorders().find(id);
    if (it == recorders().end()) return;
    BrowserMp4Recorder& r = *it->second;
    r._finishing = false;
    if (!ok) {
        engine::Log::error("Recording: the browser's video could not be written");
        return;
    }
    if (r._settings.onFinished)
        engine::MainThread::post([callback = r._settings.onFinished, file = r._path] { callback(file); });
}

}  // namespace services

extern "C" EMSCRIPTEN_KEEPALIVE void ormaline_browser_recording_written(int id, int ok) {
    services::BrowserMp4Recorder::written(id, ok != 0);
}
