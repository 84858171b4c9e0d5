// Asset bundles packed by the tool: a missing or damaged file, the staged progress figure, the
// order of the search (bundles ahead of the built-in resources), the clip decoding, unloading,
// and the packer refusing a broken folder.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "AssetsFixture.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/SceneObject.h"
#include "qz/assets/AssetManager.h"
#include "qz/assets/Manifest.h"
#include "qz/assets/SpriteAtlas.h"
#include "qz/assets/TemplateAsset.h"

using Manifest::Data::SpriteIndex;
using QZ::AssetManager;
using QZ::BundleRequest;
using namespace assets_test;

// With no file there is no request to wait on: the call returns null and runs the callback before
// returning, so the caller still hears that loading is over. The later passes check that it is not
// called a second time.
TEST_F(AssetsTest, AMissingBundleCallsBackAtOnce) {
    int calls = 0;
    EXPECT_EQ(AssetManager::loadAssetBundle([&] { ++calls; }, "absent.bundle"), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log->contains("[AssetManager](loadAssetBundle) No bundle to load at \"absent.bundle\""));
    pass(3);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(AssetManager::bundles().empty());
    EXPECT_EQ(AssetManager::loadBundleImmediate("absent.bundle"), nullptr);
}

// The file counts for 0.7 and the template, sprite and sound stages for 0.1 each, shared out over
// the stage's entries. One of two templates gives 0.7 + 0.1 / 2 = 0.75, one of three sprite
// entries gives 0.8 + 0.1 / 3, and the single clip takes the figure from 0.9 straight to 1.0.
TEST_F(AssetsTest, TheProgressFigureGivesTheFileSeventyPercentAndEachAssetStageTen) {
    packFixtureBundle();
    int calls = 0;
    auto request = AssetManager::loadAssetBundle([&] { ++calls; }, "extra.bundle");
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->id(), "extra.bundle");
    EXPECT_EQ(request->stage(), BundleRequest::STAGE::LOAD);
    EXPECT_FLOAT_EQ(request->progress(), 0.0f);

    // Two templates, three sprite entries (a picture, an atlas and its picture), one clip; one
    // asset loads per pass.
    struct Step {
        BundleRequest::STAGE stage;
        float progress;
    };
    // Each row is the state after one pass: one for the file, two for templates, three for sprite
    // entries and one for the clip, seven in all. A stage changes in the pass that loads its last
    // asset, so no pass is spent on the change itself.
    const Step steps[] = {
        {BundleRequest::STAGE::TEMPLATES, 0.7f},  // file loaded, templates just begun
        {BundleRequest::STAGE::TEMPLATES, 0.75f},
        {BundleRequest::STAGE::SPRITES, 0.8f},
        {BundleRequest::STAGE::SPRITES, 0.8f + 0.1f / 3},
        {BundleRequest::STAGE::SPRITES, 0.8f + 0.2f / 3},
        {BundleRequest::STAGE::SOUNDS, 0.9f},
        {BundleRequest::STAGE::COMPLETE, 1.0f},
    };
    int passNumber = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(++passNumber);
        // Checked ahead of each pass, the last included, so neither the callback nor the
        // registration may come before the seventh.
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(AssetManager::bundles().empty()) << "registered only once complete";
        pass();
        EXPECT_EQ(request->stage(), step.stage);
        EXPECT_NEAR(request->progress(), step.progress, 1e-5f);
    }
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(AssetManager::bundles().size(), 1u);
    // The request and the manager's list must give the same bundle object, not two loads of one
    // file.
    EXPECT_EQ(AssetManager::bundles().find("extra.bundle"), request->bundle());
    pass(2);
    EXPECT_EQ(calls, 1);
}

TEST_F(AssetsTest, ABundlesAssetsComeAheadOfTheBuiltInOnesOfTheSameName) {
    packFixtureBundle();
    bool loaded = false;
    AssetManager::loadAssetBundle([&] { loaded = true; }, "extra.bundle");
    // The limit keeps a load that never finishes from hanging the test. This bundle needs seven
    // passes, so twenty leaves room for a few more assets in the fixture.
    for (int i = 0; i < 20 && !loaded; ++i) pass();
    ASSERT_TRUE(loaded);

    // Templates: the bundle's, then the built-in ones for names it does not hold.
    engine::SceneObject* shared = AssetManager::getAsset("Prefabs/Shared");
    ASSERT_NE(shared, nullptr);
    // Both sources hold a template of this name, and the object's name tells which one was used:
    // the built-in one would read SharedFromResources.
    EXPECT_EQ(shared->name(), "SharedFromBundle");
    EXPECT_EQ(shared->transform().localPosition(), glm::vec3(5, 0, 0));
    EXPECT_EQ(AssetManager::cachedSource("Prefabs/Shared")->bundleId(), "extra.bundle");
    ASSERT_NE(AssetManager::getAsset("Prefabs/BundleOnly"), nullptr);
    EXPECT_EQ(AssetManager::getAsset("Prefabs/BundleOnly")->transform().localScale(), glm::vec3(3));
    ASSERT_NE(AssetManager::getAsset("Prefabs/Cube"), nullptr);
    // The bundle has no such template, so the search goes on to the built-in resources; an empty
    // bundle id marks that origin.
    EXPECT_EQ(AssetManager::cachedSource("Prefabs/Cube")->bundleId(), "");

    // Sprites: a picture and an atlas.
    auto compass = AssetManager::getSprite(Manifest::Sprite::compass());
    ASSERT_NE(compass, nullptr);
    // The picture exists in both places with different sizes, so the width alone shows which one
    // was found.
    EXPECT_EQ(compass->width(), kBundleCompassSize);
    EXPECT_EQ(compass->texture->getPixel32(1, 1), (engine::Color32{0, 0, 255, 255}));
    auto right = AssetManager::getSprite(SpriteIndex("Sprites/ui/sheet", 1));
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->name, "right");
    // The rect reads x, y, width, height: it starts at 8 and is 8 wide, the right half of a
    // picture 16 wide. The sprite points into the whole atlas picture and has no cropped copy,
    // hence the texture width of 16 below.
    EXPECT_EQ(right->rect, glm::vec4(8, 0, 8, 8));
    EXPECT_EQ(right->texture->width(), 16);

    // Clips, by entry name with or without the ending; nothing for entries that are not audio.
    const auto& bundle = *AssetManager::bundles().find("extra.bundle");
    // Asked directly, a bundle wants the full entry name with its assets/bundledassets/ prefix,
    // unlike the manager's getAsset and getSprite, which take the short path.
    auto clip = bundle.loadAudioClip("assets/bundledassets/Sound/equip");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->sampleRate(), kBundleEquipRate);
    EXPECT_EQ(clip->frames(), 64);
    EXPECT_EQ(bundle.loadAudioClip("assets/bundledassets/Sound/equip.wav"), clip) << "decoded once, by the sound stage";
    EXPECT_EQ(bundle.loadAudioClip("assets/bundledassets/Prefabs/Shared"), nullptr);
    EXPECT_EQ(bundle.loadAudioClip("assets/bundledassets/Prefabs/Shared.template.json"), nullptr);
    EXPECT_EQ(bundle.loadAudioClip("assets/bundledassets/Sound/none"), nullptr);
}

namespace {

// A short clip in one of the formats the app reads.
bool writeClip(const std::string& file, int rate, int format) {
    // libsndfile does not create folders, so the parent has to exist before sf_open.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (out == nullptr) return false;
    // Two interleaved channels of 4800 frames make 9600 floats, all of one constant level. The
    // length in seconds is 4800 divided by the rate.
    std::vector<float> samples(2 * 4800, 0.25f);
    // sf_writef_float counts frames and not single samples, so a full write returns 4800 although
    // the buffer holds twice as many floats.
    const bool written = sf_writef_float(out, samples.data(), 4800) == 4800;
    // Closing finishes the file's header and data, so it must happen before the packer reads the
    // clip. The result is kept first, which lets a short write close the file as well.
    sf_close(out);
    return written;
}

}  // namespace

TEST_F(AssetsTest, TheSoundStageDecodesEveryClipFormatAndADamagedClipHoldsUpNothingElse) {
    const std::string source = dir.file("clips");
    ASSERT_TRUE(writeClip(source + "/Sound/flac_clip.flac", 32000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    ASSERT_TRUE(writeClip(source + "/Sound/ogg_clip.ogg", 24000, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
    ASSERT_TRUE(writeClip(source + "/Sound/wav_clip.wav", 16000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // The file starts like a WAV but holds no audio. The packer takes it without complaint, as the
    // check below shows, so the damage first comes to light when the sound stage decodes it. The
    // temporary stream closes at the end of the statement, before packing.
    std::ofstream(source + "/Sound/damaged.wav") << "RIFF but nothing after it";
    ASSERT_EQ(packBundle(source, resources() + "/bundles/clips.bundle"), 0);

    bool loaded = false;
    auto request = AssetManager::loadAssetBundle([&] { loaded = true; }, "clips.bundle");
    ASSERT_NE(request, nullptr);
    pass(4);  // the file, then the two empty stages
    EXPECT_EQ(request->stage(), BundleRequest::STAGE::SOUNDS);
    // Four files lie in the Sound folder and the damaged one takes its turn like the rest; the
    // load has to complete in spite of it.
    pass(4);  // one clip per pass
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(log->contains("damaged.wav"));

    const auto bundle = AssetManager::bundles().find("clips.bundle");
    ASSERT_NE(bundle, nullptr);
    struct Case {
        const char* entry;
        int rate;
    };
    for (const Case& c :
         {Case{"Sound/flac_clip", 32000}, Case{"Sound/ogg_clip", 24000}, Case{"Sound/wav_clip", 16000}}) {
        SCOPED_TRACE(c.entry);
        auto clip = bundle->loadAudioClip("assets/bundledassets/" + std::string(c.entry));
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->sampleRate(), c.rate);
        EXPECT_EQ(clip->channels(), 2);
        // The expected length is 4800 / rate written another way, 0.3 * 16000 being 4800: 0.15 s
        // at 32000, 0.2 s at 24000 and 0.3 s at 16000. The tolerance allows for rounding.
        EXPECT_NEAR(clip->length(), 0.3f * 16000 / c.rate, 1e-3f);
    }
    EXPECT_EQ(bundle->loadAudioClip("assets/bundledassets/Sound/damaged"), nullptr);

    // A clip its user released is decoded again on the next load, not handed out silent.
    auto first = bundle->loadAudioClip("assets/bundledassets/Sound/ogg_clip");
    // Releasing empties the clip object while the bundle may still remember it, so the bundle has
    // to notice that before it hands the clip out again.
    first->release();
    auto again = bundle->loadAudioClip("assets/bundledassets/Sound/ogg_clip");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
    // The clip lasts 4800 / 24000 = 0.2 s; a released one handed back by mistake would fall short
    // of 0.1.
    EXPECT_GT(again->length(), 0.1f);
    // The newly decoded clip takes the old one's place in the bundle, so further loads share it.
    EXPECT_EQ(bundle->loadAudioClip("assets/bundledassets/Sound/ogg_clip"), again);
}

TEST_F(AssetsTest, BundlesAreSearchedInLoadOrder) {
    packFixtureBundle("first.bundle");
    const std::string second = dir.file("second-source");
    std::filesystem::create_directories(second + "/Prefabs");
    // Shared is in both bundles and shows which is asked first. Own is in the second alone and
    // shows that the search moves on when the first has no such name.
    std::ofstream(second + "/Prefabs/Shared.template.json") << R"({"name": "SharedFromSecond"})";
    std::ofstream(second + "/Prefabs/Own.template.json") << R"({"name": "Own"})";
    ASSERT_EQ(packBundle(second, resources() + "/bundles/second.bundle"), 0);

    // The immediate load needs no passes: the bundle is registered by the time the call returns.
    ASSERT_NE(AssetManager::loadBundleImmediate("first.bundle"), nullptr);
    ASSERT_NE(AssetManager::loadBundleImmediate("second.bundle"), nullptr);
    EXPECT_EQ(AssetManager::loadBundleImmediate("second.bundle"), AssetManager::bundles().find("second.bundle"))
        << "loading a loaded bundle again gives the one in use";
    std::vector<std::string> ids;
    for (const auto& [id, bundle] : AssetManager::bundles()) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string>{"first.bundle", "second.bundle"}));
    EXPECT_EQ(AssetManager::getAsset("Prefabs/Shared")->name(), "SharedFromBundle");
    EXPECT_EQ(AssetManager::getAsset("Prefabs/Own")->name(), "Own");
    EXPECT_EQ(AssetManager::cachedSource("Prefabs/Own")->bundleId(), "second.bundle");
}

TEST_F(AssetsTest, UnloadingABundleWithItsObjectsForgetsTheTemplatesCachedFromIt) {
    packFixtureBundle();
    auto bundle = AssetManager::loadBundleImmediate("extra.bundle");
    ASSERT_NE(bundle, nullptr);
    engine::SceneObject* parked = AssetManager::getAsset("Prefabs/Shared");
    // Handing the instance back parks it for reuse. A parked instance is in nobody's hands but was
    // still made from the bundle's template, so unloading with objects has to destroy it too.
    AssetManager::returnAsset(parked);
    // This built-in template is cached as a control: unloading must drop the entries that came
    // from the bundle and leave the others.
    ASSERT_NE(AssetManager::getAsset("Prefabs/Cube"), nullptr);

    AssetManager::unloadAssetBundle("extra.bundle", true);
    EXPECT_TRUE(AssetManager::bundles().empty());
    // The handle held here keeps the bundle object reachable after the manager has dropped it, so
    // its state can still be asked for.
    EXPECT_TRUE(bundle->isUnloaded());
    EXPECT_TRUE(parked->isDestroyed());
    EXPECT_EQ(AssetManager::cachedSource("Prefabs/Shared"), nullptr);
    ASSERT_NE(AssetManager::cachedSource("Prefabs/Cube"), nullptr) << "built-in templates stay";
    // With the cache entry gone, the name is searched for afresh and the built-in template that
    // the bundle had been hiding comes to light.
    EXPECT_EQ(AssetManager::getAsset("Prefabs/Shared")->name(), "SharedFromResources");
    // An unloaded bundle answers null for an entry it used to hold, so code that kept a handle
    // must expect that.
    EXPECT_EQ(bundle->loadTemplate("assets/bundledassets/Prefabs/Shared.template.json"), nullptr);
}

TEST_F(AssetsTest, UnloadingABundleWithoutItsObjectsKeepsWhatWasTakenFromIt) {
    packFixtureBundle();
    auto bundle = AssetManager::loadBundleImmediate("extra.bundle");
    auto compass = AssetManager::getSprite(Manifest::Sprite::compass());
    ASSERT_NE(compass, nullptr);
    ASSERT_NE(AssetManager::getAsset("Prefabs/Shared"), nullptr);
    // Passing false drops the bundle from the search but leaves sprites and cached templates
    // alone. The cached source goes on naming a bundle that is no longer registered, and new
    // instances still come from it.
    AssetManager::unloadAssetBundle("extra.bundle", false);
    EXPECT_TRUE(AssetManager::bundles().empty());
    EXPECT_EQ(compass->texture->width(), kBundleCompassSize) << "the picture stays valid";
    EXPECT_EQ(AssetManager::cachedSource("Prefabs/Shared")->bundleId(), "extra.bundle");
    EXPECT_EQ(AssetManager::getAsset("Prefabs/Shared")->name(), "SharedFromBundle");

    // With its objects, the pictures taken from it are emptied.
    packFixtureBundle("again.bundle");
    auto again = AssetManager::loadBundleImmediate("again.bundle");
    auto sheet = again->loadSpriteAtlas("assets/bundledassets/Sprites/ui/sheet.spriteatlas");
    ASSERT_NE(sheet, nullptr);
    AssetManager::unloadAssetBundle("again.bundle", true);
    // The texture object outlives the unload because the atlas still refers to it, but its
    // contents are gone. Whoever kept it sees a width of 0.
    EXPECT_EQ(sheet->texture()->width(), 0);
}

// Unlike an absent file, a damaged one is there to be opened, so a request is returned and the
// failure arrives with the first pass. The request then counts as done with a null bundle, which
// means isDone() alone does not tell success: the caller has to look at bundle() as well.
TEST_F(AssetsTest, ADamagedBundleEndsItsRequestWithNoBundleAndStillCallsBack) {
    std::filesystem::create_directories(resources() + "/bundles");
    std::ofstream(resources() + "/bundles/broken.bundle") << "this is not a zip file";
    int calls = 0;
    auto request = AssetManager::loadAssetBundle([&] { ++calls; }, "broken.bundle");
    ASSERT_NE(request, nullptr);
    pass();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->bundle(), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(AssetManager::bundles().empty());
    EXPECT_TRUE(log->contains("Cannot open the bundle broken.bundle"));
    EXPECT_EQ(AssetManager::loadBundleImmediate("broken.bundle"), nullptr);
}

TEST_F(AssetsTest, ABundlePathCannotLeaveTheBundlesFolder) {
    packFixtureBundle();
    // The copy is an intact bundle lying where the path leads, one level above the bundles folder.
    // The refusal must therefore come from the path and not from a missing or damaged file.
    std::filesystem::copy_file(resources() + "/bundles/extra.bundle", resources() + "/outside.bundle");
    int calls = 0;
    EXPECT_EQ(AssetManager::loadAssetBundle([&] { ++calls; }, "../outside.bundle"), nullptr);
    // A refused path ends like a missing bundle: null, with the callback run inside the call.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(AssetManager::loadBundleImmediate("../outside.bundle"), nullptr);
}

TEST_F(AssetsTest, ThePackerRefusesAFolderWithABrokenAssetAndWritesNothing) {
    struct Case {
        const char* name;
        const char* file;
        const char* text;
    };
    // Every row breaks one thing. In the second the rect starts at 10 and is 8 wide, ending at 18
    // in a picture 16 wide; in the third the sprite list is empty, so the missing picture is the
    // one fault.
    const Case cases[] = {
        {"template not JSON", "Prefabs/Bad.template.json", "{ not json"},
        {"atlas rect outside", "Sprites/ui/sheet.spriteatlas",
         R"({"texture": "sheet.png", "sprites": [{"name": "x", "rect": [10, 0, 8, 8]}]})"},
        {"atlas picture missing", "Sprites/ui/sheet.spriteatlas", R"({"texture": "other.png", "sprites": []})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own copy of the fixture folder, so a file broken for one case cannot
        // cause the refusal in the next, and the fixtures themselves stay unchanged.
        const std::string source = dir.file(std::string("broken-") + c.name);
        std::filesystem::copy(kFixtures + "/bundle", source, std::filesystem::copy_options::recursive);
        // The atlas needs its picture present, or the packer would refuse the folder for that
        // reason and hide the fault under test.
        writePicture(source + "/Sprites/ui/sheet.png", 16, 8, {0, 0, 0, 255});
        std::filesystem::create_directories(std::filesystem::path(source + "/" + c.file).parent_path());
        // Opening the stream replaces a file already there: the two atlas cases overwrite the
        // copied atlas, while the template case adds a new file.
        std::ofstream(source + "/" + c.file) << c.text;
        const std::string output = dir.file("broken.bundle");
        EXPECT_NE(packBundle(source, output), 0);
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}
