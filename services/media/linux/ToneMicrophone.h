#pragma once
// A microphone that hears a steady 440 Hz tone: for headless runs and tests. Its thread delivers
// buffers of 1,024 frames in real time, as a sound card would.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "services/media/Microphone.h"

namespace services {

class ToneMicrophone : public Microphone {
public:
    static constexpr const char* DEVICE = "tone";
    static constexpr double FREQUENCY = 440.0;
    static constexpr float AMPLITUDE = 0.25f;
    static constexpr int FRAMES_PER_BUFFER = 1024;

    ~ToneMicrophone() override;
    std::vector<std::string> devices() override { return {DEVICE}; }
    bool start(const std::string& device, int sampleRate, int channelCount, SampleProcessor& processor) override;
    void stop() override;
    bool isRunning() const override { return _thread.joinable(); }

private:
    void run(int sampleRate, int channelCount, SampleProcessor* processor);

    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
};

}  // namespace services
