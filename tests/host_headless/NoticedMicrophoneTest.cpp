// The window's microphone says on screen when a recording finds none or cannot start one; the
// microphone's answers are passed on unchanged.
#include <gtest/gtest.h>

#include "host/NoticedMicrophone.cpp"  // NOLINT: the host is a program, not a library
#include "services/media/NoMicrophone.h"
#include "services/media/linux/ToneMicrophone.h"

namespace {

class Silent : public services::SampleProcessor {
public:
    void OnSampleBuffer(std::span<const float>, int, int, long long) override {}
};

}  // namespace

TEST(NoticedMicrophone, NoDeviceOrAFailedStartIsToldAndAWorkingOneIsNot) {
    Silent processor;
    int told = 0;
    host::NoticedMicrophone missing(std::make_shared<services::NoMicrophone>(), [&] { ++told; });
    EXPECT_TRUE(missing.devices().empty());
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(missing.start("default", 44100, 2, processor));
    EXPECT_EQ(told, 2);

    told = 0;
    host::NoticedMicrophone tone(std::make_shared<services::ToneMicrophone>(), [&] { ++told; });
    const auto devices = tone.devices();
    ASSERT_FALSE(devices.empty());
    EXPECT_TRUE(tone.start(devices.front(), 44100, 2, processor));
    EXPECT_TRUE(tone.isRunning());
    tone.stop();
    EXPECT_FALSE(tone.isRunning());
    EXPECT_EQ(told, 0);
}
