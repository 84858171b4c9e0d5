// Clips from asset bundles packed by the bundle tool, and the cache filled by asynchronous
// batches of the asset manager.
#include <gtest/gtest.h>

#include "qz/assets/AssetManager.h"
#include "qz/sound/SoundManager.h"
#include "qz_assets/AssetsFixture.h"
#include "qz_sound/SoundWorld.h"

using QZ::AssetManager;
using QZ::SoundManager;
using testing_support::SoundWorld;
using testing_support::writeSine;

namespace {

// Packs a bundle for each test but does not load it, so a test chooses whether its clips come from
// the bundle or from the resources.
class BundleClips : public SoundWorld {
protected:
    // A bundle whose "Sound/tone" is 0.3 s long (the built-in one is 0.5 s), with a clip of its own.
    void SetUp() override {
        // Runs first because the resources folder that receives the bundle belongs to the base
        // fixture.
        SoundWorld::SetUp();
        ASSERT_TRUE(writeSine(source.file("Sound/tone.wav"), 0.3));
        // Ogg Vorbis instead of WAV, under a name the resources do not have, so finding it proves
        // that the bundle was searched.
        ASSERT_TRUE(writeSine(source.file("Sound/only.ogg"), 0.2, 48000, 1, 0.5f, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
        // The extension lets it be found like a sound, so it fails only when its content is read.
        source.write("Sound/readme.wav", "text, not a sound");
        ASSERT_EQ(assets_test::packBundle(source.path(), resources.file("bundles/sounds.bundle")), 0);
    }
    testing_support::TempDir source;
};

}  // namespace

TEST_F(BundleClips, LoadedBundleIsSearchedBeforeTheResources) {
    ASSERT_NE(AssetManager::loadBundleImmediate("sounds.bundle"), nullptr);
    auto tone = SoundManager::playClip("Sound/tone");
    ASSERT_NE(tone, nullptr);
    // The length tells where the clip came from: 0.3 s from the bundle, 0.5 s from the resources.
    EXPECT_NEAR(tone->length(), 0.3f, 1e-6f);
    auto only = SoundManager::playClip("Sound/only");
    ASSERT_NE(only, nullptr);
    EXPECT_NEAR(only->length(), 0.2f, 1e-6f);
    auto click = SoundManager::playClip("Sound/click");  // the resources' own
    ASSERT_NE(click, nullptr);
    EXPECT_NEAR(click->length(), 0.1f, 1e-6f);
    // The mixer renders while a frame runs, so there is no peak to check before this.
    frames(1);
    EXPECT_GT(engine::AudioMixer::lastPeak(), 0.5f);

    // A bundle entry that is not audio: no clip, one line naming it, and not searched again.
    auto log = engine::CaptureLogSink::attach();
    EXPECT_EQ(SoundManager::playClip("Sound/readme"), nullptr);
    EXPECT_EQ(log->count("assets/bundledassets/Sound/readme.wav"), 1u);
    // The failure is remembered for the path, so the second request returns null without adding a
    // line.
    EXPECT_EQ(SoundManager::playClip("Sound/readme"), nullptr);
    EXPECT_EQ(log->count("assets/bundledassets/Sound/readme.wav"), 1u);
}

TEST_F(BundleClips, BundleClipPlaysAgainAfterTheCacheWasUnloaded) {
    ASSERT_NE(AssetManager::loadBundleImmediate("sounds.bundle"), nullptr);
    int ended = 0;
    SoundManager::playClip("Sound/tone")->onComplete([&] { ++ended; });
    // 0.3 s is 18 frames of 1/60 s; the update of the 19th is the first to see the clip over and
    // runs its handler.
    frames(19);  // 0.3 s
    EXPECT_EQ(ended, 1);
    // The clip has ended and no longer uses its entry, so unloading may drop it. The bundle stays
    // loaded, which is why the next play gets the 0.3 s version again.
    SoundManager::unloadCachedClips();
    EXPECT_FALSE(SoundManager::isRecorded("Sound/tone"));
    auto again = SoundManager::playClip("Sound/tone");
    ASSERT_NE(again, nullptr);
    EXPECT_NEAR(again->length(), 0.3f, 1e-6f);
    frames(1);
    EXPECT_TRUE(again->source()->isPlaying());
    EXPECT_GT(engine::AudioMixer::lastPeak(), 0.4f);
}

TEST_F(BundleClips, WithoutTheBundleTheResourcesServe) {
    // The bundle file exists on disk, but it is not searched until it has been loaded.
    auto tone = SoundManager::playClip("Sound/tone");
    ASSERT_NE(tone, nullptr);
    EXPECT_NEAR(tone->length(), 0.5f, 1e-6f);
    EXPECT_EQ(SoundManager::playClip("Sound/only"), nullptr);
}

TEST_F(BundleClips, FoldersCachedThroughABatchAreRecordedAsTheyFinish) {
    resources.write("Sound/notes.txt", "a text resource, not a sound");
    bool batchDone = false;
    auto batch = AssetManager::startAsync([&] { batchDone = true; });
    // Cached at once, ahead of the batch, so the batch has to skip this path.
    SoundManager::cacheClips({"Sound/tone"});
    auto tone = SoundManager::cachedClip("Sound/tone");
    // Two folders with four paths between them. With "Sound/tone" cached, requests remain for
    // "Sound/click", "Sound/notes" and "VO/line".
    SoundManager::cacheSoundFoldersAsync(batch, {Manifest::Data::SoundFolder({"Sound/click", "Sound/tone"}),
                                                 Manifest::Data::SoundFolder({"Sound/notes", "VO/line"})});
    EXPECT_EQ(batch->pendingCount(), 3);  // "Sound/tone" is cached already
    // A path is recorded when its request finishes, not when it is queued.
    EXPECT_FALSE(SoundManager::isRecorded("Sound/click"));
    // Recorded meanwhile: the batch leaves it as it is.
    SoundManager::cacheClips({"VO/line"});
    // Kept to check by pointer that the batch, whose request for this path is still pending, does
    // not put a second entry in its place.
    auto line = SoundManager::cachedClip("VO/line");

    frames(3);
    EXPECT_TRUE(batchDone);
    ASSERT_NE(SoundManager::cachedClip("Sound/click"), nullptr);
    EXPECT_NEAR(SoundManager::cachedClip("Sound/click")->clip()->length(), 0.1f, 1e-6f);
    // A resource that is no sound ends as a recorded failure: the path counts as known, yet has no
    // clip. isRecorded alone therefore does not mean that a clip can be played.
    EXPECT_TRUE(SoundManager::isRecorded("Sound/notes"));
    EXPECT_EQ(SoundManager::cachedClip("Sound/notes"), nullptr);
    EXPECT_EQ(SoundManager::cachedClip("VO/line"), line);
    EXPECT_EQ(SoundManager::cachedClip("Sound/tone"), tone);
    EXPECT_NE(SoundManager::playClip("Sound/click"), nullptr);
}

TEST_F(BundleClips, LoadClipAsyncHandsTheClipToTheCallerWithoutCachingIt) {
    std::shared_ptr<engine::AudioClip> loaded;
    int calls = 0;
    // The batch has no completion handler of its own; only the request's callback below reports.
    auto batch = AssetManager::startAsync({});
    SoundManager::loadClipAsync(
        batch,
        [&](const QZ::Utils::Assets::RequestProcess& pDone) {
            ++calls;
            // Takes shared ownership of the clip. Nothing is recorded in the cache, so this
            // pointer is what the caller relies on to keep it.
            loaded = pDone.request.audioClip();
        },
        "Sound/click");
    frames(3);
    EXPECT_EQ(calls, 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NEAR(loaded->length(), 0.1f, 1e-6f);
    EXPECT_FALSE(SoundManager::isRecorded("Sound/click"));
}
