// Decoding clips: every format the app ships, from files, from bundle bytes and from the
// resources folder; anything that is not audio is no clip, reported once with its path.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/storage/DataFolders.h"
#include "engine_audio/TestClips.h"
#include "support/TempDir.h"

using engine::AudioClip;
using engine::CaptureLogSink;
using testing_support::TempDir;
using testing_support::writeSine;

namespace {

// Each FormatCase drives one run that writes a 440 Hz sine with writeSine, decodes it from disk
// and again from the same bytes in memory, and compares the two clips. The plain tests below cover
// folding to mono, refused input, lookup by resource name, the shipped equip sound and release.
// Refused input is checked through a CaptureLogSink, which must be attached before the call whose
// lines it is to count. Temporary folders keep the written files apart, and expected values are
// worked out from the rate and length given to writeSine.
struct FormatCase {
    const char* file;
    int format;
    int rate;
    int channels;
    float tolerance;  // lossy formats come back close, not equal
};

// Holds no state of its own; it exists so that each FormatCase becomes a separately named test.
class ClipFormats : public ::testing::TestWithParam<FormatCase> {};

// The iterator pair copies the raw bytes up to the end of the stream, so a file that can't be
// opened gives an empty vector.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST_P(ClipFormats, DecodeWholeWithRateChannelsAndLengthFromFileAndMemory) {
    const FormatCase c = GetParam();
    TempDir dir;
    ASSERT_TRUE(writeSine(dir.file(c.file), 0.2, c.rate, c.channels, 0.5f, c.format));

    // ASSERT stops the test on a null clip, as the lines after it dereference the pointer.
    auto clip = AudioClip::fromFile(dir.file(c.file));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->sampleRate(), c.rate);
    EXPECT_EQ(clip->channels(), c.channels);
    // Frames count one sample per channel: 0.2 s is a fifth of the rate, so 9600 at 48000, 8820 at
    // 44100 and 4410 at 22050.
    EXPECT_EQ(clip->frames(), c.rate / 5);
    EXPECT_NEAR(clip->length(), 0.2f, 1e-6f);
    // Samples are interleaved, so the vector holds frames times channels: 17640 values for the
    // 44100 Hz stereo case.
    ASSERT_EQ(clip->samples().size(), static_cast<size_t>(clip->frames() * c.channels));
    // About a quarter period of 440 Hz in: near the sine's crest, in [-1, 1] whatever the
    // file's sample format.
    const int crest = c.rate / 1760;
    // The crest index is rounded down (12 rather than 12.5 at 22050 Hz), so the sine is evaluated
    // at that very frame instead of assuming the full 0.5.
    const float expected = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * crest / c.rate));
    // Multiplying by the channel count lands on the first channel of the crest frame.
    EXPECT_NEAR(clip->samples()[static_cast<size_t>(crest * c.channels)], expected, c.tolerance);
    EXPECT_EQ(clip->name(), dir.file(c.file));

    // Bytes carry no path, so the caller's label becomes the clip's name.
    auto fromBytes = AudioClip::fromMemory(readBytes(dir.file(c.file)), "bundle/entry");
    ASSERT_NE(fromBytes, nullptr);
    EXPECT_EQ(fromBytes->name(), "bundle/entry");
    // Exact equality holds even for the lossy format, because both clips decode the same bytes.
    EXPECT_EQ(fromBytes->samples(), clip->samples());
}

// The tolerance is widest for Vorbis at 0.05, and tightest for float samples, which are stored
// without rounding to integers.
INSTANTIATE_TEST_SUITE_P(
    Formats, ClipFormats,
    ::testing::Values(FormatCase{"mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, 1e-3f},
                      FormatCase{"stereo44.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, 1e-3f},
                      FormatCase{"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, 1, 1e-6f},
                      FormatCase{"lossless.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, 1e-3f},
                      FormatCase{"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 1, 0.05f}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
        std::string name = info.param.file;
        // GoogleTest rejects dots in parameter names, so mono16.wav becomes mono16_wav. The cast
        // matters because isalnum is undefined for negative char values.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(AudioClip, WiderLayoutsFoldToMono) {
    TempDir dir;
    ASSERT_TRUE(writeSine(dir.file("quad.wav"), 0.1, 48000, 4, 0.5f));
    auto clip = AudioClip::fromFile(dir.file("quad.wav"));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frames(), 4800);
    // The four channels carry the same sine, so a fold that keeps the level gives 0.5 here, while
    // a plain sum would reach 2.0. With one channel left, the frame number is the sample index.
    EXPECT_NEAR(clip->samples()[27], 0.5f, 1e-3f);  // 48000 / 1760 = 27: the crest
}

TEST(AudioClip, WhatIsNotAudioIsNoClipWithOneLineNamingIt) {
    TempDir dir;
    dir.write("notes.txt", "this is a shopping list, not a sound");
    dir.write("empty.wav", "");
    dir.write("truncated.wav", "RIFF\x24\x00\x00\x00WAVEfmt ");
    for (const std::string& path : {dir.file("notes.txt"), dir.file("empty.wav"), dir.file("truncated.wav"),
                                    dir.file("missing.wav"), dir.path()}) {
        // A fresh sink for each path keeps the count of one line tied to that path; it is removed
        // again below so that it doesn't go on collecting.
        auto log = CaptureLogSink::attach();
        EXPECT_EQ(AudioClip::fromFile(path), nullptr) << path;
        ASSERT_EQ(log->lines().size(), 1u) << path;
        EXPECT_NE(log->lines()[0].text.find("\"" + path + "\""), std::string::npos) << log->lines()[0].text;
        engine::Log::removeSink(log);
    }
    auto log = CaptureLogSink::attach();
    EXPECT_EQ(AudioClip::fromMemory({'P', 'K', 3, 4, 0, 0}, "assets/bundledassets/Sound/zip"), nullptr);
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_TRUE(log->contains("\"assets/bundledassets/Sound/zip\""));
}

TEST(AudioClip, ResourcesTakeTheFirstOfWavFlacOgg) {
    TempDir dir;
    engine::DataFolders::shipped(dir.path());
    // The two files named a differ in length, so the length alone tells which one was loaded: 0.1
    // s means the FLAC won over the Ogg.
    ASSERT_TRUE(writeSine(dir.file("Sound/a.flac"), 0.1, 48000, 1, 0.5f, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    ASSERT_TRUE(writeSine(dir.file("Sound/a.ogg"), 0.2, 48000, 1, 0.5f, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
    ASSERT_TRUE(writeSine(dir.file("Sound/b.ogg"), 0.2, 48000, 1, 0.5f, SF_FORMAT_OGG | SF_FORMAT_VORBIS));

    auto a = AudioClip::fromResources("Sound/a");
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->length(), 0.1f, 1e-6f);
    auto b = AudioClip::fromResources("Sound/b");
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->length(), 0.2f, 1e-6f);

    auto log = CaptureLogSink::attach();
    EXPECT_EQ(AudioClip::fromResources("Sound/none"), nullptr);
    EXPECT_EQ(AudioClip::fromResources(""), nullptr);
    EXPECT_EQ(log->count("\"Sound/none\""), 1u);
    // One line comes from the missing name and the other from the empty one.
    EXPECT_EQ(log->lines().size(), 2u);
}

TEST(AudioClip, ShippedEquipSoundIsShortCleanAndAudible) {
    auto clip = AudioClip::fromResources("Sound/equip");
    ASSERT_NE(clip, nullptr);
    EXPECT_GT(clip->length(), 0.05f);
    EXPECT_LT(clip->length(), 0.5f);
    float peak = 0;
    // The absolute value makes a negative crest count as much as a positive one.
    for (float v : clip->samples()) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.25f);  // clearly audible
    EXPECT_LT(peak, 0.95f);  // headroom: never clipped
    // Starts and ends at silence, so it does not click.
    EXPECT_LT(std::fabs(clip->samples().front()), 0.01f);
    EXPECT_LT(std::fabs(clip->samples().back()), 0.02f);
}

TEST(AudioClip, ReleasedClipHasNoSamplesAndNoLength) {
    // Built straight from samples, with no file involved: 4800 frames at 48000 Hz last 0.1 s.
    auto clip = std::make_shared<AudioClip>("tone", 48000, 1, std::vector<float>(4800, 0.25f));
    EXPECT_NEAR(clip->length(), 0.1f, 1e-6f);
    // Release empties the clip but leaves the object alive, so holders of the shared pointer can
    // still ask it for its length and get exactly 0.
    clip->release();
    EXPECT_EQ(clip->frames(), 0);
    EXPECT_EQ(clip->length(), 0.0f);
    EXPECT_TRUE(clip->samples().empty());
}
