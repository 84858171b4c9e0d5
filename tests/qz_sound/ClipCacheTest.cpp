// The clip cache: loaded once per path, counted by its users, failures recorded once, unloading
// what no clip uses.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "qz/sound/SoundManager.h"
#include "qz_sound/SoundWorld.h"

using QZ::SoundManager;
using testing_support::SoundWorld;

namespace {

// Adds nothing to SoundWorld; it gives these tests a suite name of their own.
class ClipCache : public SoundWorld {};

}  // namespace

TEST_F(ClipCache, MissingPathIsRecordedOnceAndNeverSearchedAgain) {
    auto log = engine::CaptureLogSink::attach();
    EXPECT_EQ(SoundManager::playClip("Sound/missing"), nullptr);
    EXPECT_TRUE(SoundManager::isRecorded("Sound/missing"));
    EXPECT_EQ(SoundManager::cachedClip("Sound/missing"), nullptr);
    // The total number of lines is the baseline: the calls below must add none, whatever the text.
    const size_t lines = log->lines().size();
    EXPECT_EQ(log->count("Sound/missing"), 1u);

    // The file appearing later changes nothing: the path is not searched again.
    ASSERT_TRUE(testing_support::writeSine(resources.file("Sound/missing.wav"), 0.1));
    EXPECT_EQ(SoundManager::playClip("Sound/missing"), nullptr);
    // Each way of playing or caching is tried, because all of them have to respect the recorded
    // failure.
    EXPECT_EQ(SoundManager::playClipRandomPitch("Sound/missing", 1, 2), nullptr);
    EXPECT_EQ(SoundManager::playMusic("Sound/missing"), nullptr);
    SoundManager::cacheClips({"Sound/missing"});
    SoundManager::playVO("Sound/missing");
    // Gives a voice-over or music that had been started time to show up before the check.
    frames(2);
    EXPECT_FALSE(SoundManager::isPlaying("Sound/missing"));
    EXPECT_EQ(log->lines().size(), lines);

    // Unloading drops failed paths, so they are looked for afresh.
    SoundManager::unloadCachedClips();
    // Unloading is the one step here that makes a failed path eligible for a new search; the file
    // written above is then found.
    EXPECT_FALSE(SoundManager::isRecorded("Sound/missing"));
    EXPECT_NE(SoundManager::playClip("Sound/missing"), nullptr);
}

TEST_F(ClipCache, FileThatIsNotAudioIsNoClipWithOneLineNamingIt) {
    resources.write("Sound/readme.wav", "not a sound, just text that ends in .wav");
    auto log = engine::CaptureLogSink::attach();
    EXPECT_EQ(SoundManager::playClip("Sound/readme"), nullptr);
    // Exactly one line in total, so neither the search nor the failed read adds a message of its
    // own.
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_NE(log->lines()[0].text.find(resources.file("Sound/readme.wav")), std::string::npos);
    EXPECT_EQ(SoundManager::playClip("Sound/readme"), nullptr);
    EXPECT_EQ(log->lines().size(), 1u);
}

TEST_F(ClipCache, OneEntryPerPathSharedByItsClipsAndCounted) {
    SoundManager::cacheClips({"Sound/tone", "Sound/click"});
    auto entry = SoundManager::cachedClip("Sound/tone");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->path(), "Sound/tone");
    // Caching alone is no use; the count rises when a clip is played and falls when that clip is
    // disposed.
    EXPECT_EQ(entry->playCount(), 0);
    EXPECT_FALSE(entry->isInUse());
    auto a = SoundManager::playClip("Sound/tone");
    // A different id makes a separate clip but not a separate entry, so both count on the same
    // one.
    auto b = SoundManager::playClip("Sound/tone", 1, false, false, 1, "b");
    EXPECT_EQ(SoundManager::cachedClip("Sound/tone"), entry);
    EXPECT_EQ(a->source()->clip(), entry->clip());
    EXPECT_EQ(entry->playCount(), 2);
    EXPECT_TRUE(entry->isInUse());
    a->dispose();
    // If the second call counted too, the entry would drop to 0 and could be unloaded while b
    // still plays from it.
    a->dispose();  // only once
    EXPECT_EQ(entry->playCount(), 1);
    EXPECT_EQ(a->path(), "");
}

TEST_F(ClipCache, UnloadFreesOnlyClipsNothingPlays) {
    SoundManager::cacheSoundFolders(
        {Manifest::Data::SoundFolder({"Sound/tone", "Sound/click"}), Manifest::Data::SoundFolder({"Music/a"})});
    auto tone = SoundManager::cachedClip("Sound/tone");
    auto click = SoundManager::cachedClip("Sound/click");
    ASSERT_NE(tone, nullptr);
    ASSERT_NE(click, nullptr);
    ASSERT_NE(SoundManager::cachedClip("Music/a"), nullptr);
    auto music = SoundManager::playMusic("Music/a");
    // "Music/a" and "Sound/tone" are now in use while "Sound/click" is merely cached, so it alone
    // may be unloaded.
    auto playing = SoundManager::playClip("Sound/tone");
    SoundManager::unloadCachedClips();
    EXPECT_EQ(SoundManager::cachedClip("Sound/click"), nullptr);
    EXPECT_FALSE(SoundManager::isRecorded("Sound/click"));
    // The test's pointer keeps the entry itself alive, which makes it visible that unloading
    // emptied the clip and did not just forget it.
    EXPECT_EQ(click->clip()->length(), 0.0f);  // its samples are freed
    EXPECT_EQ(SoundManager::cachedClip("Sound/tone"), tone);
    // Music counts as a user of its clip in the same way as an effect does.
    EXPECT_EQ(SoundManager::cachedClip("Music/a")->playCount(), 1);
    // Frames run after the unloading to show that the clip in use still has its samples.
    frames(5);
    EXPECT_TRUE(playing->source()->isPlaying());
    EXPECT_FALSE(music->disposed());

    // Once it has finished, it goes too; a later play loads it again.
    frames(30);
    // 35 frames have passed since the 0.5 s tone started; it needs 30, plus the update that
    // notices the end and releases the entry.
    SoundManager::unloadCachedClips();
    EXPECT_FALSE(SoundManager::isRecorded("Sound/tone"));
    auto again = SoundManager::playClip("Sound/tone");
    ASSERT_NE(again, nullptr);
    // The old entry is still held by the test, so its address cannot be reused and a different
    // pointer really means a new load.
    EXPECT_NE(SoundManager::cachedClip("Sound/tone"), tone);
    frames(1);
    EXPECT_GT(engine::AudioMixer::lastPeak(), 0.4f);
}
