/*
 * Keeps a pointer to the processor between start and stop, and push calls it on the pushing
 * thread; one mutex guards the pointer.
 */
#include "services/media/fake/FakeMicrophone.h"

#include <algorithm>

namespace services {

bool FakeMicrophone::push(std::span<const float> samples, long long timestamp) {
    std::lock_guard lock(_mutex);
    if (!_processor) return false;
    // Called with the lock held, so stop cannot return while a buffer is being handled; the
    // processor must not call back into start, stop or isRunning.
    _processor->OnSampleBuffer(samples, startedSampleRate, startedChannelCount, timestamp);
    return true;
}

bool FakeMicrophone::start(const std::string& device, int sampleRate, int channelCount, SampleProcessor& processor) {
    std::lock_guard lock(_mutex);
    // Counted before the device check, so refused starts count too.
    ++startCount;
    if (std::find(deviceNames.begin(), deviceNames.end(), device) == deviceNames.end()) return false;
    startedDevice = device;
    startedSampleRate = sampleRate;
    startedChannelCount = channelCount;
    _processor = &processor;
    return true;
}

void FakeMicrophone::stop() {
    std::lock_guard lock(_mutex);
    ++stopCount;
    _processor = nullptr;
}

bool FakeMicrophone::isRunning() const {
    std::lock_guard lock(_mutex);
    return _processor != nullptr;
}

}  // namespace services
