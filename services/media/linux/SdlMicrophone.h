#pragma once
// Capture devices through SDL2; buffers arrive on SDL's audio thread. Given a device name, that
// device is the only one offered (none when it is missing); otherwise every capture device is,
// the system's default first.
#include <string>

#include "services/media/Microphone.h"

namespace services {

class SdlMicrophone : public Microphone {
public:
    explicit SdlMicrophone(std::string onlyDevice = "");
    ~SdlMicrophone() override;

    std::vector<std::string> devices() override;
    bool start(const std::string& device, int sampleRate, int channelCount, SampleProcessor& processor) override;
    void stop() override;
    bool isRunning() const override { return _device != 0; }

    // SDL's audio thread; public for its C callback.
    void deliver(const float* samples, int count);

private:
    bool ensureAudio();

    std::string _onlyDevice;
    bool _audioReady = false;
    bool _audioFailed = false;
    unsigned _device = 0;
    SampleProcessor* _processor = nullptr;
    int _sampleRate = 0, _channelCount = 0;
};

}  // namespace services
