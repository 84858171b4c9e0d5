#pragma once
// A microphone that tests drive: they choose its devices and push buffers to whatever processor
// the capture was started with, from any thread they like.
#include <mutex>

#include "services/media/Microphone.h"

namespace services {

class FakeMicrophone : public Microphone {
public:
    // Script.
    std::vector<std::string> deviceNames{"fake microphone"};
    // Hands samples to the running capture; false when none runs.
    bool push(std::span<const float> samples, long long timestamp);

    // Observations.
    std::string startedDevice;
    int startedSampleRate = 0, startedChannelCount = 0;
    int startCount = 0, stopCount = 0;

    std::vector<std::string> devices() override { return deviceNames; }
    bool start(const std::string& device, int sampleRate, int channelCount, SampleProcessor& processor) override;
    void stop() override;
    bool isRunning() const override;

private:
    mutable std::mutex _mutex;
    SampleProcessor* _processor = nullptr;
};

}  // namespace services
