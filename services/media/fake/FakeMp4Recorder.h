#pragma once
// Recorders that tests inspect: every commit is kept (frames as pixel copies), and finishing
// answers the completion callback at the next main-thread drain with the path the test chose.
// Bind a FakeRecorderFactory to get them from Services::recorder.
#include <memory>
#include <mutex>
#include <vector>

#include "engine/render/Texture.h"
#include "services/media/Mp4Recorder.h"

namespace services {

class FakeMp4Recorder : public Mp4Recorder {
public:
    struct Frame {
        std::vector<uint8_t> pixels;  // RGBA, rows bottom-up
        long long timestamp;
    };
    struct Samples {
        std::vector<float> samples;
        long long timestamp;
    };

    FakeMp4Recorder(RecorderSettings settings, std::string finishedPath);

    RecorderSettings settings;
    std::string finishedPath;

    std::vector<Frame> frames() const;
    std::vector<Samples> samples() const;
    bool finished() const;
    int acquireCount() const { return _acquires; }

    std::shared_ptr<engine::RenderTarget> acquireFrame() override;
    void commitFrame(engine::RenderTarget& frame, long long timestamp) override;
    void commitFrame(const engine::Texture& frame, long long timestamp) override;
    void commitSamples(std::span<const float> samples, long long timestamp) override;
    void finishWriting() override;
    long droppedFrames() const override { return 0; }

private:
    mutable std::mutex _mutex;
    std::vector<Frame> _frames;
    std::vector<Samples> _samples;
    bool _finished = false;
    int _acquires = 0;
    std::shared_ptr<engine::RenderTarget> _target;
};

class FakeRecorderFactory : public RecorderFactory {
public:
    // The path each recorder's completion callback receives.
    std::string finishedPath = "/tmp/fake-recording.mp4";
    // Every recorder made, oldest first; each stays here for the factory's life, whenever its
    // owner lets it go.
    std::vector<FakeMp4Recorder*> created;
    // What an earlier run left behind, and which files count as playable videos.
    std::vector<std::string> left;
    std::vector<std::string> playableFiles;

    std::unique_ptr<Mp4Recorder> create(const RecorderSettings& settings) override;
    std::vector<std::string> leftRecordings() override { return left; }
    bool playable(const std::string& path) override;

private:
    std::vector<std::shared_ptr<FakeMp4Recorder>> _made;
};

}  // namespace services
