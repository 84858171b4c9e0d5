/*
 * Forwards each call to the wrapped microphone and returns its answer unchanged, calling the
 * callback, if one is set, after an empty device list or a failed start.
 */
#include "host/NoticedMicrophone.h"

namespace host {

std::vector<std::string> NoticedMicrophone::devices() {
    std::vector<std::string> found = _inner->devices();
    if (found.empty() && _onMissing) _onMissing();
    return found;
}

bool NoticedMicrophone::start(const std::string& device, int sampleRate, int channelCount,
                              services::SampleProcessor& processor) {
    const bool started = _inner->start(device, sampleRate, channelCount, processor);
    if (!started && _onMissing) _onMissing();
    return started;
}

}  // namespace host
