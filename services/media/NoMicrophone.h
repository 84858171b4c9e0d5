#pragma once
// A device without a microphone: no devices, and a start that says so.
#include "services/media/Microphone.h"

namespace services {

class NoMicrophone : public Microphone {
public:
    std::vector<std::string> devices() override { return {}; }
    bool start(const std::string& device, int sampleRate, int channelCount, SampleProcessor& processor) override;
    void stop() override {}
    bool isRunning() const override { return false; }
};

}  // namespace services
