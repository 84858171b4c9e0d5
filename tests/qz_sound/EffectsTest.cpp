// Sound effects: start, end on the frame clock, pitch, stop, fade-out and the global volume.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "qz/sound/SoundManager.h"
#include "qz_sound/SoundWorld.h"

using QZ::SoundManager;
using testing_support::SoundWorld;

namespace {

class Effects : public SoundWorld {};

}  // namespace

TEST_F(Effects, ClipEndingInTheMixerRunsItsHandlerOnceAtTheFrameItsLengthSays) {
    // A 0.5 s clip started by an update plays through 30 frames of 1/60 s; the update 30 frames
    // later is the first to see it over. At pitch 2 it takes half as long.
    struct Case {
        float pitch;
        // Frames from the update that starts the clip to the update that runs its handler: 0.5 s ×
        // 60 / pitch.
        long frames;
    };
    for (const Case c : {Case{1.0f, 30}, Case{2.0f, 15}}) {
        // Two frames ahead, so the clip starts inside an update, as it would from running code,
        // and not between frames.
        const long start = frame() + 2;
        std::vector<long> handled;
        std::shared_ptr<SoundManager::SoundClip> clip;
        // The callback fills the locals by reference, which works because the frames that run it
        // are all inside this pass of the loop.
        driver->atFrame.emplace(start, [&] {
            clip = SoundManager::playClip("Sound/tone", 1.0f, false, false, c.pitch, "");
            clip->onComplete([&] { handled.push_back(frame()); });
        });
        frames(static_cast<int>(c.frames));  // through frame start + frames - 2
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(SoundManager::isPlaying("Sound/tone"));
        // One frame short of the end: 29 frames at pitch 1 give 0.483 s, and 14 frames at pitch 2
        // give 0.467 s of the clip.
        EXPECT_NEAR(clip->playbackTime(), (c.frames - 1) * DT * c.pitch, 1e-4f);
        frames(1);  // renders the last samples
        // All samples are rendered by now, but the handler waits for the next update to find the
        // source finished.
        EXPECT_TRUE(handled.empty()) << c.pitch;
        frames(1);
        EXPECT_EQ(handled, std::vector<long>{start + c.frames}) << c.pitch;
        EXPECT_TRUE(clip->disposed());
        EXPECT_FALSE(SoundManager::isPlaying("Sound/tone"));
        frames(20);
        EXPECT_EQ(handled.size(), 1u);
        // The entry stays cached after the clip has ended; only its count goes back to 0.
        EXPECT_EQ(SoundManager::cachedClip("Sound/tone")->playCount(), 0);
    }
}

TEST_F(Effects, EachClipHasItsOwnSourceAtItsVolumeTimesTheSoundVolume) {
    auto a = SoundManager::playClip("Sound/tone", 0.5f);
    // The arguments after the volume are: stop other instances, loop, pitch and id.
    auto b = SoundManager::playClip("Sound/tone", 0.8f, false, true, 1.0f, "other");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a->source(), b->source());
    EXPECT_EQ(&a->source()->sceneObject().parent()->transform(), &SoundManager::sceneObject()->transform());
    EXPECT_FLOAT_EQ(a->source()->volume(), 0.5f);
    EXPECT_TRUE(b->source()->loop());
    EXPECT_TRUE(SoundManager::isPlaying("Sound/tone", ""));
    EXPECT_TRUE(SoundManager::isPlaying("Sound/tone", "other"));
    EXPECT_FALSE(SoundManager::isPlaying("Sound/tone", "third"));

    SoundManager::soundVolume(0.5f);
    frames(1);
    // Each clip keeps its own volume and is scaled by the global one: 0.5 × 0.5 = 0.25 and 0.8 ×
    // 0.5 = 0.4. The sources follow at the next update, hence the frame before this.
    EXPECT_FLOAT_EQ(a->source()->volume(), 0.25f);
    EXPECT_FLOAT_EQ(b->source()->volume(), 0.4f);
    // Values outside 0 to 1 are clamped, here to 1 and below to 0.
    SoundManager::soundVolume(7.0f);
    EXPECT_EQ(SoundManager::soundVolume(), 1.0f);
    SoundManager::soundVolume(-1.0f);
    EXPECT_EQ(SoundManager::soundVolume(), 0.0f);
    frames(2);  // the mixer glides to the new gain over one frame
    EXPECT_EQ(engine::AudioMixer::lastPeak(), 0.0f);
    // A volume of 0 mutes the clips but does not end them, so both still count as users.
    EXPECT_EQ(SoundManager::cachedClip("Sound/tone")->playCount(), 2);
}

TEST_F(Effects, ShippedEquipSoundIsHeard) {
    engine::DataFolders::shipped(ORMALINE_SOURCE_DIR "/resources");
    auto clip = SoundManager::playClip(std::string(Manifest::Sound::Assets::equip));
    ASSERT_NE(clip, nullptr);
    frames(1);
    EXPECT_GT(engine::AudioMixer::lastPeak(), 0.25f);
    // 0.22 s is a little over 13 frames, so 21 in total leave room for the update that finishes
    // the clip.
    frames(20);  // 0.22 s long
    EXPECT_FALSE(SoundManager::isPlaying(std::string(Manifest::Sound::Assets::equip)));
}

TEST_F(Effects, StopOtherInstancesStopsOnlyTheSamePathAndId) {
    int aEnded = 0, bEnded = 0;
    SoundManager::playClip("Sound/tone", 1, false, false, 1, "x")->onComplete([&] { ++aEnded; });
    SoundManager::playClip("Sound/tone", 1, false, false, 1, "y")->onComplete([&] { ++bEnded; });
    // The true asks to stop other instances. The path matches both earlier clips, the id only the
    // first.
    auto c = SoundManager::playClip("Sound/tone", 1, true, false, 1, "x");
    // The stopped one still counts until the next update finishes it, with its handler.
    EXPECT_TRUE(SoundManager::isPlaying("Sound/tone", "x"));
    frames(1);
    // A stopped clip ends like a finished one: its handler runs, but in the next update and not
    // inside playClip.
    EXPECT_EQ(aEnded, 1);
    EXPECT_EQ(bEnded, 0);
    EXPECT_TRUE(SoundManager::isPlaying("Sound/tone", "x"));  // the new one
    EXPECT_FALSE(c->disposed());
}

TEST_F(Effects, StopClipKeepsOrDropsTheHandlerAndStopsLoopsToo) {
    struct Case {
        bool dropHandler;
        bool loop;
        int handlerRuns;
    };
    for (const Case c : {Case{false, false, 1}, Case{true, false, 0}, Case{false, true, 1}}) {
        int runs = 0;
        auto clip = SoundManager::playClip("Sound/tone", 1, false, c.loop, 1, "s");
        clip->onComplete([&] { ++runs; });
        frames(3);
        SoundManager::stopClip("Sound/tone", "s", c.dropHandler);
        // stopClip itself does not call the handler, so the calling code is not re-entered from
        // it.
        EXPECT_EQ(runs, 0);
        frames(1);
        EXPECT_EQ(runs, c.handlerRuns) << c.dropHandler << c.loop;
        EXPECT_TRUE(clip->disposed()) << c.loop;
        EXPECT_FALSE(SoundManager::isPlaying("Sound/tone", "s"));
    }
    // One looping and one plain clip: a loop would never end by itself, so stopAllClips has to
    // reach it as well.
    auto looped = SoundManager::playClip("Sound/tone", 1, false, true, 1, "");
    auto single = SoundManager::playClip("Sound/click", 1, false, false, 1, "");
    SoundManager::stopAllClips();
    frames(1);
    EXPECT_TRUE(looped->disposed());
    EXPECT_TRUE(single->disposed());
    // The first frame disposes the clips; the peak is read after a second one, which has nothing
    // left to play.
    frames(1);
    EXPECT_EQ(engine::AudioMixer::lastPeak(), 0.0f);
}

TEST_F(Effects, FadeOutWithRateZeroFadesOverTheRestOfTheClip) {
    int ended = 0;
    auto clip = SoundManager::playClip("Sound/tone", 1, false, false, 1, "f");
    clip->onComplete([&] { ++ended; });
    frames(12);  // 0.2 s played, 0.3 s left
    // 0 asks for all that is left. Other values are capped by it: 0.1 stays 0.1, while 5 becomes
    // 0.3.
    EXPECT_NEAR(clip->getRemainingTimeInClip(0), 0.3f, 1e-4f);
    EXPECT_NEAR(clip->getRemainingTimeInClip(0.1f), 0.1f, 1e-6f);
    EXPECT_NEAR(clip->getRemainingTimeInClip(5.0f), 0.3f, 1e-4f);
    // Rate 0 takes the remaining 0.3 s as the fade time, which is 18 frames.
    SoundManager::fadeOutClip("Sound/tone", "f", 0);
    frames(9);  // half way through the fade
    EXPECT_NEAR(clip->volume(), 0.5f, 0.02f);
    EXPECT_NEAR(clip->source()->volume(), 0.5f, 0.02f);
    // 17 of 18 frames are done, so about 1/18 = 0.056 of the volume is left and the handler has
    // not run yet.
    frames(8);
    EXPECT_GT(clip->volume(), 0.0f);
    EXPECT_LT(clip->volume(), 0.1f);
    EXPECT_EQ(ended, 0);
    frames(3);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(clip->disposed());
}

TEST_F(Effects, FadeOutShorterThanTheClipStopsItEarly) {
    int ended = 0;
    // Looping, so the clip cannot run out by itself and its end must come from the fade.
    auto clip = SoundManager::playClip("Sound/tone", 1, false, true, 1, "f");
    clip->onComplete([&] { ++ended; });
    SoundManager::fadeOutClip("Sound/tone", "f", 0.1f);
    frames(3);
    // 0.1 s is 6 frames, so 3 of them bring the volume to half.
    EXPECT_NEAR(clip->volume(), 0.5f, 0.02f);
    frames(5);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(clip->disposed());
    // Tweens are keyed by the clip's address, so one left behind would still refer to a finished
    // clip.
    EXPECT_FALSE(SoundManager::tween().hasTween(clip.get()));
}

TEST_F(Effects, RandomPitchStaysInItsRangeAndAnInvertedRangePlaysNothing) {
    // The lower bound is above the upper one, so the call starts nothing and returns null.
    EXPECT_EQ(SoundManager::playClipRandomPitch("Sound/tone", 1.5f, 0.5f), nullptr);
    EXPECT_FALSE(SoundManager::isPlaying("Sound/tone"));
    frames(1);
    EXPECT_EQ(engine::AudioMixer::lastPeak(), 0.0f);
    for (int i = 0; i < 20; ++i) {
        auto clip = SoundManager::playClipRandomPitch("Sound/click", 0.8f, 1.2f, 1, false, false, "r");
        ASSERT_NE(clip, nullptr);
        EXPECT_GE(clip->pitch(), 0.8f);
        // The upper bound is excluded, except when both bounds are equal, as below, where that
        // value is the pitch.
        EXPECT_LT(clip->pitch(), 1.2f);
    }
    auto fixed = SoundManager::playClipRandomPitch("Sound/click", 1.25f, 1.25f);
    ASSERT_NE(fixed, nullptr);
    EXPECT_FLOAT_EQ(fixed->pitch(), 1.25f);
}

TEST_F(Effects, ClipsDisposedThisFrameAreSkippedByLookups) {
    // The voice-over sits in the effects list; stopVO disposes it there before the next update.
    SoundManager::playVO("VO/line");
    frames(1);
    ASSERT_TRUE(SoundManager::isPlaying("VO/line"));
    SoundManager::stopVO();
    EXPECT_FALSE(SoundManager::isPlaying("VO/line"));
    // The disposed clip is still in the list at this point, so stopping and fading have to pass
    // over it instead of using its source.
    SoundManager::stopClip("VO/line");
    SoundManager::fadeOutClip("VO/line", "", 0);
    frames(1);
    EXPECT_FALSE(SoundManager::isPlaying("VO/line"));
}

TEST_F(Effects, SoundSourceObjectIsBuiltOnceKeptAcrossLoadsAndRebuiltWhenDestroyed) {
    engine::SceneObject* first = SoundManager::sceneObject();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "SoundSource");
    // Building again while the object exists keeps the present one, so sources already below it
    // are not orphaned.
    SoundManager::buildSceneObject();
    EXPECT_EQ(SoundManager::sceneObject(), first);
    EXPECT_EQ(engine::SceneObject::find("SoundSource"), first);

    // Looping, so the only thing that can end it here is the loss of its source.
    auto clip = SoundManager::playClip("Sound/tone", 1, false, true);
    int ended = 0;
    clip->onComplete([&] { ++ended; });
    engine::SceneObject::destroy(first);
    // The getter stops returning the object as soon as it is marked for destruction, although it
    // stays until the end of the frame.
    EXPECT_EQ(SoundManager::sceneObject(), nullptr);
    frames(1);  // gone at the end of this frame, with the clip's source
    // The update of this second frame finds the clip without its source, disposes it and runs the
    // handler.
    frames(1);
    EXPECT_TRUE(clip->disposed());
    EXPECT_EQ(ended, 1);
    // Playing rebuilds the missing object itself; no call to buildSceneObject is needed first.
    auto next = SoundManager::playClip("Sound/tone");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(SoundManager::sceneObject(), nullptr);
    EXPECT_TRUE(next->source()->isPlaying());

    // Destroyed and played again within one frame: the new sound hangs below a new object.
    engine::SceneObject* second = SoundManager::sceneObject();
    // No frame runs between this and the next play, so the doomed object still exists. A sound
    // hung below it would vanish with it at the end of the frame.
    engine::SceneObject::destroy(second);
    auto third = SoundManager::playClip("Sound/click");
    ASSERT_NE(third, nullptr);
    engine::SceneObject* rebuilt = SoundManager::sceneObject();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_FALSE(rebuilt->isDestroyed());
    EXPECT_EQ(third->source()->sceneObject().parent(), rebuilt);
    frames(2);
    EXPECT_EQ(SoundManager::sceneObject(), rebuilt);
    // This clip hung below the destroyed object and ends with it, while the third, below the
    // rebuilt one, plays on.
    EXPECT_TRUE(next->disposed());
    EXPECT_FALSE(third->disposed());
    EXPECT_TRUE(third->source()->isPlaying());
}
