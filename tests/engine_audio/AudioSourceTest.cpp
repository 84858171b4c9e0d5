// Playback on the loopback mixer: the frame loop renders one frame of samples after the frame's
// updates, so playback time, clip ends, pitch and gain follow the frame clock exactly.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/storage/DataFolders.h"
#include "engine_audio/TestClips.h"
#include "support/Frames.h"
#include "support/TempDir.h"

using namespace engine;
using testing_support::runFrame;
using testing_support::runFrames;

namespace {

// 0.5 s of a 0.5-amplitude tone at the mixer's rate: 30 frames of 1/60 s.
std::shared_ptr<AudioClip> halfSecondTone(int rate = AudioMixer::LOOPBACK_RATE) {
    std::vector<float> samples(static_cast<size_t>(rate / 2));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / rate));
    return std::make_shared<AudioClip>("tone", rate, 1, std::move(samples));
}

AudioSource* newSource(std::shared_ptr<AudioClip> clip) {
    auto* source = SceneObject::create("speaker")->addComponent<AudioSource>();
    source->clip(std::move(clip));
    return source;
}

// Counts, during each frame's update, whether its source still plays: what a component that
// waits for the end of a sound sees.
class EndWatcher : public Component {
public:
    AudioSource* source = nullptr;
    int frame = 0;
    int endedAtFrame = -1;
    int ends = 0;
    bool wasPlaying = true;

protected:
    void update() override {
        ++frame;
        const bool playing = source->isPlaying();
        if (wasPlaying && !playing) {
            ++ends;
            if (endedAtFrame < 0) endedAtFrame = frame;
        }
        wasPlaying = playing;
    }
};

class Loopback : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(AudioMixer::openLoopback(), AudioOutput::Loopback); }
};

}  // namespace

TEST_F(Loopback, OpensAtItsRateAndRendersExactlyOneFrameOfSamplesPerFrame) {
    EXPECT_EQ(AudioMixer::sampleRate(), AudioMixer::LOOPBACK_RATE);
    runFrame(1.0f / 60.0f);
    EXPECT_EQ(AudioMixer::lastRendered().size(), 800u * 2);
    // 1/30 s at 48 kHz, then a fraction carried over: 3 frames of 1/3 sample render one sample.
    runFrame(1.0f / 30.0f);
    EXPECT_EQ(AudioMixer::lastRendered().size(), 1600u * 2);
    size_t total = 0;
    for (int i = 0; i < 3; ++i) {
        runFrame(1.0f / 144000.0f);
        total += AudioMixer::lastRendered().size() / 2;
    }
    EXPECT_EQ(total, 1u);
    // Nothing plays: silence.
    EXPECT_EQ(AudioMixer::lastPeak(), 0.0f);
    // The first choice holds for the run.
    EXPECT_EQ(AudioMixer::openDevice(), AudioOutput::Loopback);
}

TEST_F(Loopback, PlaybackTimeFollowsTheFramesAndTheClipEndsAtTheFrameItsLengthSays) {
    auto* source = newSource(halfSecondTone());
    auto* watcher = SceneObject::create("watcher")->addComponent<EndWatcher>();
    watcher->source = source;
    EXPECT_FALSE(source->isPlaying());
    EXPECT_NEAR(source->clipLength(), 0.5f, 1e-6f);
    source->play();
    EXPECT_TRUE(source->isPlaying());

    runFrames(12);
    EXPECT_NEAR(source->time(), 0.2f, 1e-6f);
    EXPECT_NEAR(AudioMixer::lastPeak(), 0.5f, 0.01f);

    runFrames(17);  // 29 frames: 1/60 s left
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(watcher->ends, 0);
    runFrame();  // the 30th frame renders the last samples
    EXPECT_FALSE(source->isPlaying());
    runFrames(5);
    // The update after the 30th render is the first to see it over, and only once.
    EXPECT_EQ(watcher->endedAtFrame, 31);
    EXPECT_EQ(watcher->ends, 1);
    EXPECT_EQ(source->time(), 0.0f);
    EXPECT_EQ(AudioMixer::lastPeak(), 0.0f);
}

TEST_F(Loopback, PitchChangesSpeedAndLength) {
    struct Case {
        float pitch;
        int lastPlayingFrame;
    };
    for (const Case c : {Case{2.0f, 14}, Case{0.5f, 59}}) {
        auto* source = newSource(halfSecondTone());
        source->pitch(c.pitch);
        source->play();
        runFrames(c.lastPlayingFrame);
        EXPECT_TRUE(source->isPlaying()) << c.pitch;
        EXPECT_NEAR(source->time(), c.lastPlayingFrame / 60.0f * c.pitch, 1e-5f) << c.pitch;
        runFrame();
        EXPECT_FALSE(source->isPlaying()) << c.pitch;
        EXPECT_EQ(source->pitch(), c.pitch);
    }
}

TEST_F(Loopback, VolumeScalesTheOutputAndStopSilencesIt) {
    auto* source = newSource(halfSecondTone());
    source->play();
    runFrame();
    // A mono clip plays at its own level on both channels.
    EXPECT_NEAR(AudioMixer::lastPeak(), 0.5f, 0.01f);
    const auto& out = AudioMixer::lastRendered();
    EXPECT_EQ(out[200], out[201]);
    // The mixer glides to a new gain within a frame (no zipper noise); the next frame is at it.
    struct Case {
        float volume;
        float peak;
    };
    for (const Case c : {Case{0.25f, 0.125f}, Case{0.0f, 0.0f}, Case{-3.0f, 0.0f}, Case{1.0f, 0.5f}}) {
        source->volume(c.volume);
        runFrames(2);
        EXPECT_NEAR(AudioMixer::lastPeak(), c.peak, 0.01f) << c.volume;
        EXPECT_EQ(source->volume(), std::max(0.0f, c.volume));
    }
    source->stop();
    EXPECT_FALSE(source->isPlaying());
    runFrame();  // a short fade-out, so stopping does not click
    runFrame();
    EXPECT_EQ(AudioMixer::lastPeak(), 0.0f);
}

TEST_F(Loopback, LoopingClipWrapsAndPlaysUntilStopped) {
    auto* source = newSource(halfSecondTone());
    source->loop(true);
    source->play();
    runFrames(45);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.25f, 1e-5f);
    source->loop(false);
    runFrames(14);
    EXPECT_TRUE(source->isPlaying());
    runFrame();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(Loopback, ClipAtAnotherRateIsResampledToItsOwnLength) {
    auto* source = newSource(halfSecondTone(24000));
    source->play();
    runFrames(12);
    EXPECT_NEAR(source->time(), 0.2f, 1e-3f);
    runFrames(20);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(Loopback, ReleasingAPlayingClipSilencesItsSourcesAndItPlaysNoMore) {
    auto clip = halfSecondTone();
    auto* a = newSource(clip);
    auto* b = newSource(clip);
    a->play();
    b->play();
    runFrame();
    EXPECT_NEAR(AudioMixer::lastPeak(), 1.0f, 0.02f);  // both at once
    clip->release();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());
    EXPECT_EQ(a->clipLength(), 0.0f);
    a->play();
    EXPECT_FALSE(a->isPlaying());
    runFrames(2);
    EXPECT_EQ(AudioMixer::lastPeak(), 0.0f);
}

TEST_F(Loopback, SourcesWithoutAClipOrDestroyedWithTheirObjectAreHarmless) {
    auto* empty = SceneObject::create("quiet")->addComponent<AudioSource>();
    empty->play();
    EXPECT_FALSE(empty->isPlaying());
    EXPECT_EQ(empty->time(), 0.0f);

    auto* source = newSource(halfSecondTone());
    source->play();
    runFrame();
    SceneObject::destroy(&source->sceneObject());
    runFrame();  // gone at the end of that frame
    runFrame();
    EXPECT_EQ(AudioMixer::lastPeak(), 0.0f);
}

TEST_F(Loopback, TemplateSourcePlaysItsResourceClipOnStart) {
    testing_support::TempDir dir;
    DataFolders::shipped(dir.path());
    ASSERT_TRUE(testing_support::writeSine(dir.file("Sound/chime.wav"), 0.25));
    dir.write("Prefabs/Speaker.json", R"({"name": "Speaker", "components": [
        {"type": "AudioSource", "clip": "Sound/chime", "volume": 0.5, "pitch": 2, "playOnStart": true}]})");
    SceneObject* speaker = Templates::instantiate("Prefabs/Speaker");
    ASSERT_NE(speaker, nullptr);
    auto* source = speaker->getComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->clip(), nullptr);
    EXPECT_EQ(source->volume(), 0.5f);
    EXPECT_EQ(source->pitch(), 2.0f);
    EXPECT_FALSE(source->isPlaying());
    runFrame();  // started, and its first frame rendered
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(AudioMixer::lastPeak(), 0.25f, 0.01f);
    runFrames(6);  // 0.25 s at double speed: 7.5 frames
    EXPECT_TRUE(source->isPlaying());
    runFrame();
    EXPECT_FALSE(source->isPlaying());
}

TEST(AudioMixer, FirstPlayWithoutAChosenOutputMixesOffLine) {
    EXPECT_EQ(AudioMixer::output(), AudioOutput::None);
    auto* source = newSource(halfSecondTone());
    source->play();
    EXPECT_EQ(AudioMixer::output(), AudioOutput::Loopback);
    EXPECT_TRUE(source->isPlaying());
}

TEST(AudioMixer, WithoutASoundCardTheDeviceFallsBackToLoopbackWithOneLine) {
    // The test machines have no sound card; where there is one, the device is kept.
    auto log = CaptureLogSink::attach();
    const AudioOutput out = AudioMixer::openDevice();
    if (out == AudioOutput::Device) GTEST_SKIP() << "a sound card is present";
    EXPECT_EQ(out, AudioOutput::Loopback);
    EXPECT_EQ(log->lines().size(), 1u);
    auto* source = newSource(halfSecondTone());
    source->play();
    runFrames(30);
    EXPECT_FALSE(source->isPlaying());
}
