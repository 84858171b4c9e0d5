#include "services/media/fake/FakeMp4Recorder.h"

#include "engine/core/MainThread.h"
#include "engine/render/RenderTarget.h"

namespace services {

FakeMp4Recorder::FakeMp4Recorder(RecorderSettings s, std::string path)
    : settings(std::move(s)), finishedPath(std::move(path)) {}

std::vector<FakeMp4Recorder::Frame> FakeMp4Recorder::frames() const {
    std::lock_guard lock(_mutex);
    return _frames;
}

std::vector<FakeMp4Recorder::Samples> FakeMp4Recorder::samples() const {
    std::lock_guard lock(_mutex);
    return _samples;
}

bool FakeMp4Recorder::finished() const {
    std::lock_guard lock(_mutex);
    return _finished;
}

std::shared_ptr<engine::RenderTarget> FakeMp4Recorder::acquireFrame() {
    ++_acquires;
    if (!_target) _target = std::make_shared<engine::RenderTarget>(settings.width, settings.height, 0);
    return _target;
}

void FakeMp4Recorder::commitFrame(engine::RenderTarget& frame, long long timestamp) {
    auto colour = frame.colorTexture();
    std::lock_guard lock(_mutex);
    if (_finished) return;
    _frames.push_back({colour ? colour->pixels() : std::vector<uint8_t>{}, timestamp});
}

void FakeMp4Recorder::commitFrame(const engine::Texture& frame, long long timestamp) {
    std::lock_guard lock(_mutex);
    if (_finished) return;
    _frames.push_back({frame.pixels(), timestamp});
}

void FakeMp4Recorder::commitSamples(std::span<const float> samples, long long timestamp) {
    std::lock_guard lock(_mutex);
    if (_finished) return;
    _samples.push_back({std::vector<float>(samples.begin(), samples.end()), timestamp});
}

void FakeMp4Recorder::finishWriting() {
    {
        std::lock_guard lock(_mutex);
        if (_finished) return;
        _finished = true;
    }
    if (settings.onFinished)
        engine::MainThread::post([callback = settings.onFinished, path = finishedPath] { callback(path); });
}

std::unique_ptr<Mp4Recorder> FakeRecorderFactory::create(const RecorderSettings& settings) {
    auto recorder = std::make_unique<FakeMp4Recorder>(settings, finishedPath);
    created.push_back(recorder.get());
    return recorder;
}

}  // namespace services
