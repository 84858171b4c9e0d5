#pragma once
// Runs frames (draining the main-thread queue) until a condition holds or the wall-clock time is
// up: for services whose workers deliver in real time.
#include <chrono>
#include <functional>
#include <thread>

#include "support/Frames.h"

namespace testing_support {

inline bool runFramesUntil(const std::function<bool()>& done, double seconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        runFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline void runFramesFor(double seconds) {
    runFramesUntil([] { return false; }, seconds);
}

}  // namespace testing_support
