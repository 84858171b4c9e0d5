#pragma once
// The recorder's clock: nanoseconds of steady time since the clock was made. Any thread may read
// it, so the microphone's thread and the main thread stamp audio and video on one time line.
#include <chrono>

namespace services {

class RealtimeClock {
public:
    RealtimeClock() : _start(std::chrono::steady_clock::now()) {}
    long long timestamp() const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - _start).count();
    }

private:
    std::chrono::steady_clock::time_point _start;
};

}  // namespace services
