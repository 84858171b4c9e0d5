// Microphones: the generated tone, SDL capture devices, and the choice the settings make.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "services/Services.h"
#include "services/media/Microphone.h"
#include "services/media/NoMicrophone.h"
#include "services/media/linux/SdlMicrophone.h"
#include "services/media/linux/ToneMicrophone.h"
#include "support/WaitFor.h"

using namespace services;

namespace {

// Keeps all that a microphone delivers, so a test can judge the sound once it has stopped. A test
// passes the collector to start, runs frames until enough calls are counted, stops the microphone,
// and only then locks the mutex and reads. The microphone is started with a reference to the
// collector, so it has to be stopped before the collector goes out of scope.
class Collector : public SampleProcessor {
public:
    void OnSampleBuffer(std::span<const float> buffer, int sampleRate, int channelCount, long long timestamp) override {
        std::lock_guard lock(mutex);
        // The buffers are joined into one run of samples; where each began can be told only from
        // sizes.
        samples.insert(samples.end(), buffer.begin(), buffer.end());
        sizes.push_back(buffer.size());
        rates.push_back(sampleRate);
        channels.push_back(channelCount);
        timestamps.push_back(timestamp);
        // Counted last and under the lock, so a reader who has seen n calls and then takes the
        // lock finds n complete entries.
        calls++;
    }
    std::mutex mutex;
    std::vector<float> samples;
    std::vector<size_t> sizes;
    std::vector<int> rates, channels;
    std::vector<long long> timestamps;
    // Atomic so that waitForCalls can poll it without the mutex.
    std::atomic<int> calls{0};
};

// At least n, not exactly: several buffers may arrive between two looks.
bool waitForCalls(Collector& c, int n) {
    return testing_support::runFramesUntil([&] { return c.calls >= n; }, 5);
}

}  // namespace

TEST(ToneMicrophone, DeliversA440HzToneInRealTimeBuffersUntilStopped) {
    ToneMicrophone microphone;
    EXPECT_EQ(microphone.devices(), std::vector<std::string>{"tone"});
    Collector collector;
    ASSERT_TRUE(microphone.start("tone", 44100, 2, collector));
    EXPECT_TRUE(microphone.isRunning());
    ASSERT_TRUE(waitForCalls(collector, 6));
    microphone.stop();
    EXPECT_FALSE(microphone.isRunning());
    const int calls = collector.calls;
    // A buffer lasts 1024 / 44100 s, about 23 ms, so a tone still running would deliver two more
    // in this time.
    testing_support::runFramesFor(0.06);
    EXPECT_EQ(collector.calls, calls) << "nothing arrives after stop";

    std::lock_guard lock(collector.mutex);
    for (size_t i = 0; i < collector.sizes.size(); ++i) {
        // 1,024 frames of two interleaved channels.
        EXPECT_EQ(collector.sizes[i], 2048u);
        EXPECT_EQ(collector.rates[i], 44100);
        EXPECT_EQ(collector.channels[i], 2);
        if (i > 0) {
            EXPECT_GT(collector.timestamps[i], collector.timestamps[i - 1]);
        }
    }
    int crossings = 0;
    float loudest = 0;
    // Steps a frame at a time, starting at the second, because each left sample is compared with
    // the one before it at i - 2.
    for (size_t i = 2; i < collector.samples.size(); i += 2) {
        EXPECT_EQ(collector.samples[i], collector.samples[i + 1]) << "both channels hear the same";
        if ((collector.samples[i - 2] < 0) != (collector.samples[i] < 0)) ++crossings;
        loudest = std::max(loudest, std::abs(collector.samples[i]));
    }
    const double seconds = static_cast<double>(collector.samples.size() / 2) / 44100;
    // A sine changes sign twice a period. Six buffers last 0.139 s, some 61 periods or 122
    // crossings, and 122 / 0.279 is about 440. One crossing more or less moves the result by under
    // 4 Hz, well inside the 22 Hz allowed.
    EXPECT_NEAR(crossings / (2 * seconds), 440, 440 * 0.05);
    // At about 100 samples a period, one falls close enough to the peak to show the amplitude.
    EXPECT_NEAR(loudest, ToneMicrophone::AMPLITUDE, 0.01);
    // Real time: 6 buffers of 1,024 frames take about 139 ms to be heard.
    const double spanned = static_cast<double>(collector.timestamps.back() - collector.timestamps.front()) / 1e9;
    // Timestamps are in nanoseconds, and n buffers have n - 1 gaps between them: 6 calls span 5 *
    // 1024 / 44100, about 0.116 s.
    EXPECT_NEAR(spanned, (collector.calls - 1) * 1024.0 / 44100, 0.05);
}

TEST(ToneMicrophone, RefusesOtherDevicesAndFormatsItCannotMake) {
    auto capture = engine::CaptureLogSink::attach();
    ToneMicrophone microphone;
    Collector collector;
    EXPECT_FALSE(microphone.start("USB microphone", 44100, 2, collector));
    EXPECT_FALSE(microphone.start("tone", 0, 2, collector));
    EXPECT_FALSE(microphone.start("tone", 44100, 0, collector));
    EXPECT_FALSE(microphone.isRunning());
    // One log line for each refused start: the unknown device, the zero rate and the zero channel
    // count.
    EXPECT_EQ(capture->count("Microphone:"), 3u);
}

TEST(SdlMicrophone, CapturesFromTheSystemDeviceConvertedToTheFormatAskedFor) {
    // SDL picks its driver when its audio starts, so this has to precede the microphone; the 1
    // replaces a value already set.
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // the silent capture device every SDL has
    SdlMicrophone microphone;
    const auto devices = microphone.devices();
    ASSERT_FALSE(devices.empty());
    Collector collector;
    ASSERT_TRUE(microphone.start(devices.front(), 44100, 2, collector));
    ASSERT_TRUE(waitForCalls(collector, 2));
    microphone.stop();
    const int calls = collector.calls;
    testing_support::runFramesFor(0.05);
    EXPECT_EQ(collector.calls, calls);
    std::lock_guard lock(collector.mutex);
    EXPECT_EQ(collector.rates.front(), 44100);
    EXPECT_EQ(collector.channels.front(), 2);
    // The buffer length is left open here, unlike the tone's; it only has to hold whole left and
    // right pairs.
    EXPECT_EQ(collector.sizes.front() % 2, 0u);
}

TEST(SdlMicrophone, ANamedDeviceThatIsMissingMeansNoDevicesAndALogLine) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto capture = engine::CaptureLogSink::attach();
    // The name narrows the list to that one device, so the dummy driver's own device must not be
    // offered in its place.
    SdlMicrophone microphone("Studio microphone");
    EXPECT_TRUE(microphone.devices().empty());
    EXPECT_TRUE(capture->contains("no capture device named \"Studio microphone\""));
}

TEST(Microphone, TheToneHasOneDeviceAndNoMicrophoneNone) {
    auto log = engine::CaptureLogSink::attach();
    EXPECT_EQ(ToneMicrophone().devices(), std::vector<std::string>{"tone"});
    NoMicrophone none;
    EXPECT_TRUE(none.devices().empty());
    struct Sink : SampleProcessor {
        void OnSampleBuffer(std::span<const float>, int, int, long long) override { ++buffers; }
        int buffers = 0;
    } sink;
    // Refused even for a device name and format that ToneMicrophone accepts; the sink is there
    // because start needs a processor.
    EXPECT_FALSE(none.start("tone", 44100, 2, sink));
    EXPECT_FALSE(none.isRunning());
    EXPECT_TRUE(log->contains("Microphone: there is none"));
}
