#pragma once
// Microphone capture: the devices there are, and a capture that hands float sample buffers
// (interleaved by channel) to a processor. Buffers arrive on the microphone's own thread, not the
// main thread: a processor only passes them on (to the recorder, which takes them from any thread).
#include <span>
#include <string>
#include <vector>

namespace services {

class SampleProcessor {
public:
    virtual ~SampleProcessor() = default;
    // timestamp: nanoseconds of a steady clock when the buffer was captured.
    virtual void OnSampleBuffer(std::span<const float> sampleBuffer, int sampleRate, int channelCount,
                                long long timestamp) = 0;
};

class Microphone {
public:
    virtual ~Microphone() = default;

    // Device names, the preferred first; empty when there is no microphone.
    virtual std::vector<std::string> devices() = 0;
    // Starts capturing from device at the rate and channel count asked for (the device's own
    // format is converted). False, with a log line, when it cannot; a running capture is stopped
    // first. The processor must outlive the capture.
    virtual bool start(const std::string& device, int sampleRate, int channelCount, SampleProcessor& processor) = 0;
    // Once stop returns, the processor is not called again.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

}  // namespace services
