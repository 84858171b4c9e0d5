#pragma once
// A recording's clock: nanoseconds of the app's own unscaled time since the recording began. That
// is the wall clock in a window and in a real-time headless run, and a fixed 1/60 s a frame in a
// stepped headless run, so a video lasts what the session recorded however fast the frames were
// drawn. The main thread moves it on once a frame (before that frame is stamped); any thread may
// read it, so the microphone's thread stamps its sound on the same time line as the pictures.
#include <atomic>

namespace services {

class RecordingClock {
public:
    // Main thread: time zero is the app's time now.
    RecordingClock();
    // Main thread: catches up with the app's time of this frame.
    void advance();
    // Any thread: the time of the latest frame the clock was moved on to.
    long long timestamp() const { return _now.load(std::memory_order_relaxed); }

private:
    double _start;
    std::atomic<long long> _now{0};
};

}  // namespace services
