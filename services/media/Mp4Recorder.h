#pragma once
// Records video frames and float audio samples into an MP4 file (H.264 and AAC). Frames come in
// from the main thread, samples from any thread, each with a timestamp in nanoseconds on one
// clock (see RecordingClock): the timestamps, not the nominal frame rate, give the timing. Encoding
// runs elsewhere; a frame loop that commits faster than the encoder can take loses its oldest
// queued frames, never its time. finishWriting closes the file; the completion callback then gets
// the path of the finished temporary file, on the main thread. The caller owns that file.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {
class RenderTarget;
class Texture;
}  // namespace engine

namespace services {

struct RecorderSettings {
    int width = 0, height = 0;  // odd sizes are padded to even with the edge pixels
    float frameRate = 30;       // nominal: the encoder's rate control and key-frame spacing
    int sampleRate = 44100;
    int channelCount = 2;
    std::function<void(const std::string& path)> onFinished;
    int videoBitRate = 5'909'760;  // bits per second
    int keyFrameInterval = 3;      // seconds between key frames
};

class Mp4Recorder {
public:
    virtual ~Mp4Recorder() = default;

    // The render target to draw the next frame into: width × height, the same target every time.
    virtual std::shared_ptr<engine::RenderTarget> acquireFrame() = 0;
    // Main thread. Reads the frame's pixels back and queues them for the encoder.
    virtual void commitFrame(engine::RenderTarget& frame, long long timestamp) = 0;
    // A frame already on the CPU: a texture of width × height.
    virtual void commitFrame(const engine::Texture& frame, long long timestamp) = 0;
    // Any thread. Samples interleaved by channel; timestamp of the first sample.
    virtual void commitSamples(std::span<const float> samples, long long timestamp) = 0;
    // Nothing is taken after this. Destroying a recorder that was never finished discards it;
    // destroying a finished one waits until its file is written and its completion call posted.
    virtual void finishWriting() = 0;
    // Frames dropped because the encoder was behind.
    virtual long droppedFrames() const = 0;
    // From finishWriting until the file is written (its completion call posted) or given up.
    virtual bool finishing() const { return false; }
};

// Makes recorders; tests bind one that makes fakes.
class RecorderFactory {
public:
    virtual ~RecorderFactory() = default;
    virtual std::unique_ptr<Mp4Recorder> create(const RecorderSettings& settings) = 0;

    // Recording files an earlier run left behind where recorders write them (it crashed or was
    // killed before the video reached the gallery). A file a recorder is still writing, in this
    // run or another, is not among them.
    virtual std::vector<std::string> leftRecordings() { return {}; }
    // Whether the file holds a video a player can play: a recording cut short has no index.
    virtual bool playable(const std::string&) { return false; }
};

}  // namespace services
