#pragma once
// The recorder on this machine: a worker thread owns the encoder and takes frames from a queue
// of QUEUE_FRAMES; when the queue is full the oldest frame is dropped (and counted), so a frame
// loop that follows the wall clock never waits. A frame loop that steps its own clock (a headless
// run at 1/60 s a frame) waits for room instead: nobody watches it in real time, and a dropped
// frame there would make the video shorter than the time it recorded, by how busy the machine was. Sound has its own queue: it is small and never dropped. The file is a
// temporary file of its own (see RecordingFiles), held until the recorder is destroyed: the
// completion callback hands it over, and the owner lets the recorder go once the file is dealt with.
#include <memory>
#include <span>
#include <string>

#include "services/media/Mp4Recorder.h"
#include "services/media/linux/RecordingFiles.h"

namespace engine {
class Texture;
}

namespace services {

// What a full queue does with the next frame.
enum class FramePolicy { DropOldest, KeepEvery };

class FfmpegMp4Recorder : public Mp4Recorder {
public:
    static constexpr size_t QUEUE_FRAMES = 6;
    // How far the encoder's threads (x264's, swscale's, the encoder's own) stand below the thread
    // that made the recorder: they yield to the frame loop. A recording queues its frames and
    // catches up in the loop's idle time, while a frame the loop draws late is late on the screen
    // and in the video.
    static constexpr int ENCODER_NICENESS = 10;

    // queueFrames: how many frames may wait for the encoder (each is width × height × 4 bytes).
    explicit FfmpegMp4Recorder(const RecorderSettings& settings, size_t queueFrames = QUEUE_FRAMES,
                               FramePolicy policy = FramePolicy::DropOldest);
    // Unfinished: the recording is discarded and its file deleted. Finished: waits for the file.
    ~FfmpegMp4Recorder() override;

    std::shared_ptr<engine::RenderTarget> acquireFrame() override;
    void commitFrame(engine::RenderTarget& frame, long long timestamp) override;
    void commitFrame(const engine::Texture& frame, long long timestamp) override;
    void commitSamples(std::span<const float> samples, long long timestamp) override;
    void finishWriting() override;
    long droppedFrames() const override;
    bool finishing() const override;

    // The temporary file; empty when none could be made.
    const std::string& path() const;

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

class FfmpegRecorderFactory : public RecorderFactory {
public:
    explicit FfmpegRecorderFactory(FramePolicy policy = FramePolicy::DropOldest) : _policy(policy) {}
    std::unique_ptr<Mp4Recorder> create(const RecorderSettings& settings) override {
        return std::make_unique<FfmpegMp4Recorder>(settings, FfmpegMp4Recorder::QUEUE_FRAMES, _policy);
    }
    std::vector<std::string> leftRecordings() override { return RecordingFiles::left(); }
    bool playable(const std::string& path) override { return RecordingFiles::playable(path); }

private:
    FramePolicy _policy;
};

}  // namespace services
