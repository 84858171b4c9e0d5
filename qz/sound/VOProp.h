#pragma once
// One queued voice-over: its clip path, gain, the callback run when it has played, and the
// seconds to wait once it is next in line.
#include <functional>
#include <string>

namespace QZ::Utils::Sound {

struct VOProp {
    std::string path;
    float gain = 1.0f;
    std::function<void()> callback;
    float delay = 0.0f;
};

}  // namespace QZ::Utils::Sound
