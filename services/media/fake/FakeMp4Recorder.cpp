/*
 * Keeps in memory what is committed to a recorder, so a test can read it back. One mutex guards
 * the stored frames, the samples and the finished flag; once finishWriting sets that flag, later
 * commits are ignored. The factory shares ownership of each recorder with a thin handle that
 * forwards to it, so destroying the handle leaves the recorded contents readable.
 */
#include "services/media/fake/FakeMp4Recorder.h"

#include <algorithm>

#include "engine/core/MainThread.h"
#include "engine/render/RenderTarget.h"

namespace services {

FakeMp4Recorder::FakeMp4Recorder(RecorderSettings s, std::string path)
    : settings(std::move(s)), finishedPath(std::move(path)) {}

// Returns a copy made under the lock, so the caller can walk it while commits go on.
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

// Each call counts, but the target is made once: three calls give a count of 3 and the same
// target.
std::shared_ptr<engine::RenderTarget> FakeMp4Recorder::acquireFrame() {
    ++_acquires;
    if (!_target) _target = std::make_shared<engine::RenderTarget>(settings.width, settings.height, 0);
    return _target;
}

void FakeMp4Recorder::commitFrame(engine::RenderTarget& frame, long long timestamp) {
    auto colour = frame.colorTexture();
    std::lock_guard lock(_mutex);
    if (_finished) return;
    // A target without a colour texture still adds an entry, with empty pixels, so its timestamp
    // is kept.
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
        // A second call stops here, so the callback is posted at most once.
        if (_finished) return;
        _finished = true;
    }
    if (settings.onFinished)
        engine::MainThread::post([callback = settings.onFinished, path = finishedPath] { callback(path); });
}

namespace {

// What the owner holds: the recorder itself stays with the factory for the test to look at.
class FakeRecorderHandle : public Mp4Recorder {
public:
    explicit FakeRecorderHandle(std::shared_ptr<FakeMp4Recorder> recorder) : _recorder(std::move(recorder)) {}
    std::shared_ptr<engine::RenderTarget> acquireFrame() override { return _recorder->acquireFrame(); }
    void commitFrame(engine::RenderTarget& frame, long long timestamp) override {
        _recorder->commitFrame(frame, timestamp);
    }
    void commitFrame(const engine::Texture& frame, long long timestamp) override {
        _recorder->commitFrame(frame, timestamp);
    }
    void commitSamples(std::span<const float> samples, long long timestamp) override {
        _recorder->commitSamples(samples, timestamp);
    }
    void finishWriting() override { _recorder->finishWriting(); }
    long droppedFrames() const override { return _recorder->droppedFrames(); }
    bool finishing() const override { return _recorder->finishing(); }

private:
    std::shared_ptr<FakeMp4Recorder> _recorder;
};

}  // namespace

std::unique_ptr<Mp4Recorder> FakeRecorderFactory::create(const RecorderSettings& settings) {
    auto recorder = std::make_shared<FakeMp4Recorder>(settings, finishedPath);
    // Must come before the move below, which empties the local pointer. finishedPath was passed on
    // above: changing it later affects only recorders made afterwards.
    created.push_back(recorder.get());
    _made.push_back(recorder);
    return std::make_unique<FakeRecorderHandle>(std::move(recorder));
}

bool FakeRecorderFactory::playable(const std::string& path) {
    return std::find(playableFiles.begin(), playableFiles.end(), path) != playableFiles.end();
}

}  // namespace services
