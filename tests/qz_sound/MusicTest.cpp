// The music track: one at a time, looping, with a queue of follow-ups, fades and pitch.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "qz/sound/SoundManager.h"
#include "qz_sound/SoundWorld.h"

using QZ::SoundManager;
using testing_support::SoundWorld;

namespace {

// Steps SoundManager's music calls in fixed frames of 1/60 s, so each expected playback time,
// volume or pitch follows from a frame count. The tests keep the clip that playMusic returns and
// compare it with currentMusic() to see whether a track was kept, replaced or stopped. Fades,
// pitch glides and the queue move on only as frames run, so a check usually follows a frames()
// call.
class Music : public SoundWorld {};

}  // namespace

TEST_F(Music, PlayingThePathAlreadyPlayingReturnsTheSameClipWithoutRestarting) {
    auto first = SoundManager::playMusic("Music/a");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->source()->loop());
    frames(30);
    const float played = first->playbackTime();
    EXPECT_NEAR(played, 0.5f, 1e-4f);
    auto again = SoundManager::playMusic("Music/a");
    EXPECT_EQ(again, first);
    EXPECT_EQ(SoundManager::currentMusic(), first);
    EXPECT_NEAR(again->playbackTime(), played, 1e-6f);
    frames(1);
    EXPECT_NEAR(again->playbackTime(), played + DT, 1e-4f);
    // Still one play: the second call did not count as another.
    EXPECT_EQ(SoundManager::cachedClip("Music/a")->playCount(), 1);

    // A different path replaces the track: the old clip is disposed and its play count falls back
    // to 0.
    auto other = SoundManager::playMusic("Music/b");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_TRUE(first->disposed());
    EXPECT_EQ(SoundManager::currentMusic(), other);
    EXPECT_EQ(SoundManager::cachedClip("Music/a")->playCount(), 0);
}

TEST_F(Music, LoopsPastItsEndAtItsDefaultVolumeTimesTheMusicVolume) {
    SoundManager::setDefaultMusicVolume(0.5f, {"Music/a", "Music/b"});
    SoundManager::setDefaultMusicVolume(0.4f, {"Music/a"});  // the later word wins
    SoundManager::musicVolume(0.5f);
    auto music = SoundManager::playMusic("Music/a");
    // The track's default 0.4 times the music volume 0.5 gives 0.2.
    EXPECT_FLOAT_EQ(music->source()->volume(), 0.2f);
    SoundManager::soundVolume(0.0f);  // effects only
    frames(150);                      // 2.5 s of a 2 s track
    EXPECT_FALSE(music->disposed());
    EXPECT_NEAR(music->playbackTime(), 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(music->source()->volume(), 0.2f);
    // Checks what was really mixed: 0.1 is the 0.2 volume applied to a tone that peaks at 0.5.
    EXPECT_NEAR(engine::AudioMixer::lastPeak(), 0.1f, 0.01f);
}

TEST_F(Music, EmptyPathIsRefusedWithItsLineAndUnknownPathsPlayNothing) {
    auto log = engine::CaptureLogSink::attach();
    EXPECT_EQ(SoundManager::playMusic(""), nullptr);
    EXPECT_TRUE(log->contains("[QZSound](playClip) Can't play music without an path."));
    auto music = SoundManager::playMusic("Music/a");
    EXPECT_EQ(SoundManager::playMusic("Music/none"), nullptr);
    EXPECT_EQ(SoundManager::currentMusic(), music);  // what plays keeps playing
    EXPECT_FALSE(music->disposed());
}

TEST_F(Music, QueuedTracksFollowWhenTheMusicStops) {
    SoundManager::playMusic("Music/a");
    SoundManager::queueMusic("Music/b");
    SoundManager::queueMusic("Music/a");
    frames(5);
    EXPECT_EQ(SoundManager::currentMusic()->path(), "Music/a");  // plays until stopped
    SoundManager::stopMusic();
    // Stopping clears the current music at once, but the next queued track starts only in a later
    // frame's update.
    EXPECT_EQ(SoundManager::currentMusic(), nullptr);
    frames(1);
    ASSERT_NE(SoundManager::currentMusic(), nullptr);
    EXPECT_EQ(SoundManager::currentMusic()->path(), "Music/b");
    SoundManager::queueMusic("Music/b", true);  // replaces "Music/a" in the queue
    SoundManager::stopMusic();
    frames(1);
    EXPECT_EQ(SoundManager::currentMusic()->path(), "Music/b");
    SoundManager::clearMusicQueue();
    SoundManager::stopMusic();
    frames(3);
    EXPECT_EQ(SoundManager::currentMusic(), nullptr);
}

TEST_F(Music, FadeOutLowersItLinearlyThenStopsItAndTheQueueGoesOn) {
    auto log = engine::CaptureLogSink::attach();
    // With nothing playing the fade only logs its line.
    SoundManager::fadeOutMusic(0.2f);
    EXPECT_EQ(log->count("Can't Fade Music, nothing playing"), 1u);

    auto music = SoundManager::playMusic("Music/a");
    SoundManager::queueMusic("Music/b");
    SoundManager::fadeOutMusic(0.2f);
    // Half of the 0.2 s fade, so the volume has gone from 1 to 0.5.
    frames(6);  // 0.1 s
    EXPECT_NEAR(music->volume(), 0.5f, 0.01f);
    EXPECT_NEAR(music->source()->volume(), 0.5f, 0.01f);
    // 13 frames make about 0.217 s, just past the end of the fade.
    frames(7);
    EXPECT_TRUE(music->disposed());
    frames(1);
    ASSERT_NE(SoundManager::currentMusic(), nullptr);
    EXPECT_EQ(SoundManager::currentMusic()->path(), "Music/b");
    // The next track starts at full volume and inherits nothing from the fade.
    EXPECT_FLOAT_EQ(SoundManager::currentMusic()->volume(), 1.0f);
}

TEST_F(Music, PitchGlidesToItsTargetAndSpeedsPlaybackUp) {
    SoundManager::setMusicPitch(2.0f, 0.1f);  // nothing playing: nothing to do
    auto music = SoundManager::playMusic("Music/a");
    SoundManager::setMusicPitch(2.0f, 0.1f);
    // 0.05 s is half of the glide from 1 to 2, hence 1.5.
    frames(3);
    EXPECT_NEAR(music->pitch(), 1.5f, 0.01f);
    frames(4);
    EXPECT_FLOAT_EQ(music->pitch(), 2.0f);
    const float before = music->playbackTime();
    // 0.1 s of frames at pitch 2 advances the track by 0.2 s.
    frames(6);
    EXPECT_NEAR(music->playbackTime() - before, 0.2f, 1e-3f);
}
