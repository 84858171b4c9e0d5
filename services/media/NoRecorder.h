#pragma once
// A device that cannot record video: the recorder takes frames and samples and drops them, and
// finishing is a failed recording (logged, no finished file, no completion call), as an encoder
// failure is.
#include "services/media/Mp4Recorder.h"

namespace services {

class NoRecorder : public Mp4Recorder {
public:
    explicit NoRecorder(RecorderSettings settings) : _settings(std::move(settings)) {}

    std::shared_ptr<engine::RenderTarget> acquireFrame() override;
    void commitFrame(engine::RenderTarget&, long long) override {}
    void commitFrame(const engine::Texture&, long long) override {}
    void commitSamples(std::span<const float>, long long) override {}
    void finishWriting() override;
    long droppedFrames() const override { return 0; }

private:
    RecorderSettings _settings;
    std::shared_ptr<engine::RenderTarget> _target;
    bool _finished = false;
};

class NoRecorderFactory : public RecorderFactory {
public:
    std::unique_ptr<Mp4Recorder> create(const RecorderSettings& settings) override {
        return std::make_unique<NoRecorder>(settings);
    }
};

}  // namespace services
