#pragma once
// The FFmpeg side of a recording: H.264 (libx264, yuv420p, frames stored in the order shown) and
// AAC in an MP4 file. Video frames and audio buffers carry nanosecond timestamps on one clock;
// the first video frame is time zero.
// Audio is laid out by its timestamps: a gap is filled with silence, audio before the first
// frame is cut, and at the end the sound track is filled up to the end of the picture, so a
// recording without a microphone still has a (silent) track in step.
// One thread (the recorder's worker) calls it. That thread converts each picture, spread over the
// converter's threads, and returns while a thread of the encoder's own encodes it and writes the
// file, so converting the next frame overlaps encoding this one. A failure on that thread shows
// in the next call's result and in finish's.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "services/media/Mp4Recorder.h"

namespace services {

class Mp4Encoder {
public:
    // conversionThreads: bands each picture's conversion is split into; 0 = the converter's
    // choice (one per core, at most FrameConverter::MAX_AUTO_THREADS).
    explicit Mp4Encoder(int conversionThreads = 0);
    ~Mp4Encoder();
    Mp4Encoder(const Mp4Encoder&) = delete;
    Mp4Encoder& operator=(const Mp4Encoder&) = delete;

    // x264's speed preset; fast enough for a phone-sized screen at 30 fps on two cores.
    static constexpr const char* PRESET = "veryfast";
    // x264's threads: one per core this process may run on (x264 on its own takes half as many
    // again). Each thread holds frames of its own; the fewer frames, the less memory a recording
    // faults in while it starts, on the thread that feeds the encoder, which then holds up the
    // whole pipeline: on 15 cores a recording is done about a quarter sooner, on two as soon.
    static int videoThreads();
    // AAC's bit rate, bits per second.
    static constexpr int AUDIO_BIT_RATE = 128'000;

    bool open(const std::string& path, const RecorderSettings& settings, std::string& error);
    // rgba: settings.width × settings.height × 4 bytes, rows bottom-up; not used after the call
    // returns. Waits while the encoder has two pictures in hand.
    bool writeVideo(const uint8_t* rgba, long long timestamp, std::string& error);
    bool writeAudio(std::span<const float> interleaved, long long timestamp, std::string& error);
    // Flushes both encoders and writes the index. The file is complete only when this is true.
    bool finish(std::string& error);

    long videoFrames() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace services
