/*
 * Synthesizes a sine wave on a thread of its own and hands it to the caller's processor in blocks
 * paced by the steady clock. start checks the request and launches run, which holds a bare pointer
 * to the processor, so the processor must live until stop returns. stop raises a flag, wakes the
 * thread and joins it, so it belongs on a thread other than the delivering one.
 */
#include "services/media/linux/ToneMicrophone.h"

#include <chrono>
#include <cmath>
#include <numbers>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"

namespace services {

ToneMicrophone::~ToneMicrophone() { stop(); }

bool ToneMicrophone::start(const std::string& device, int sampleRate, int channelCount, SampleProcessor& processor) {
    stop();
    if (device != DEVICE) {
        engine::Log::error("Microphone: no device named " + engine::quoteForLog(device) + " (there is only '" + DEVICE +
                           "')");
        return false;
    }
    if (sampleRate < 8000 || sampleRate > 192000 || channelCount < 1 || channelCount > 8) {
        engine::Log::error("Microphone: cannot capture at " + std::to_string(sampleRate) + " Hz with " +
                           std::to_string(channelCount) + " channels");
        return false;
    }
    // The thread was joined by stop() above, so nothing else reads the flag and no lock is needed.
    _stop = false;
    _thread = std::thread([this, sampleRate, channelCount, p = &processor] { run(sampleRate, channelCount, p); });
    return true;
}

void ToneMicrophone::stop() {
    if (!_thread.joinable()) return;
    {
        // Set under the mutex so that the change cannot fall between run's test of the flag and
        // its sleep, where the wake-up would be missed.
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
}

void ToneMicrophone::run(int sampleRate, int channelCount, SampleProcessor* processor) {
    using Clock = std::chrono::steady_clock;
    std::vector<float> buffer(static_cast<size_t>(FRAMES_PER_BUFFER) * channelCount);
    const double step = 2.0 * std::numbers::pi * FREQUENCY / sampleRate;
    const auto start = Clock::now();
    // Due times come from this running total, so rounding and late wake-ups do not add up: at
    // 48000 Hz buffers fall due 21.3 ms, then 42.7 ms after the start.
    long long frames = 0;
    for (;;) {
        // Each buffer is handed over once its last sample would have been heard.
        const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(double(frames + FRAMES_PER_BUFFER) / sampleRate));
        {
            std::unique_lock lock(_mutex);
            if (_wake.wait_until(lock, due, [this] { return _stop; })) return;
        }
        for (int i = 0; i < FRAMES_PER_BUFFER; ++i) {
            // The phase follows the absolute frame number, so the wave runs on without a click
            // between buffers.
            const float v = AMPLITUDE * static_cast<float>(std::sin(step * static_cast<double>(frames + i)));
            for (int c = 0; c < channelCount; ++c) buffer[static_cast<size_t>(i) * channelCount + c] = v;
        }
        frames += FRAMES_PER_BUFFER;
        const long long now =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        processor->OnSampleBuffer(buffer, sampleRate, channelCount, now);
    }
}

}  // namespace services
