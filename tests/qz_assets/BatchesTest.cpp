// Batches of asynchronous built-in loads: when requests finish and in which order their callbacks
// run, the completion figure, the kinds of resource a request hands over, and the template and
// sprite caches they fill (a name found nowhere is remembered empty).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "AssetsFixture.h"
#include "engine/audio/AudioClip.h"
#include "qz/assets/AssetManager.h"
#include "qz/assets/TemplateAsset.h"

using QZ::AssetManager;
using QZ::Utils::Assets::RequestProcess;
using namespace assets_test;

// The three requests go in as cube, greeting, compass, and the callbacks append to order as they
// run, so the vector read after the pass is the adding order reversed. The lambdas capture the
// test's locals by reference; order and completions therefore have to outlive the pass that calls
// them.
TEST_F(AssetsTest, ABatchCompletesOnThePassAfterItsRequestsWereMadeCallingThemBackLastFirst) {
    std::vector<std::string> order;
    int completions = 0;
    auto batch = AssetManager::startAsync([&] { ++completions; });
    for (const char* path : {"Prefabs/Cube", "Texts/greeting", "Sprites/ui/compass"})
        batch->addRequest(path, [&](const RequestProcess& p) {
            // Checked inside the callback because a request has to be finished before its callback
            // runs: a callback may read the result straight away.
            EXPECT_TRUE(p.request.isDone());
            EXPECT_EQ(p.request.progress(), 1.0f);
            order.push_back(p.request.path());
        });
    EXPECT_FLOAT_EQ(batch->percentComplete(), 0.0f);
    EXPECT_FALSE(batch->isComplete());

    pass();
    EXPECT_EQ(order, (std::vector<std::string>{"Sprites/ui/compass", "Texts/greeting", "Prefabs/Cube"}));
    EXPECT_TRUE(batch->isComplete());
    EXPECT_FLOAT_EQ(batch->percentComplete(), 1.0f);
    EXPECT_EQ(completions, 1);
    // Three further passes would raise the count again if the manager still held the batch and
    // completed it a second time.
    pass(3);
    EXPECT_EQ(completions, 1) << "a completed batch is let go";
}

TEST_F(AssetsTest, ABatchWithoutRequestsCompletesOnItsFirstPass) {
    int completions = 0;
    auto batch = AssetManager::startAsync([&] { ++completions; });
    // An empty batch does not count as complete on creation. Completion is decided in the pass,
    // which leaves the caller time to add requests after startAsync returns.
    EXPECT_FALSE(batch->isComplete());
    pass();
    EXPECT_TRUE(batch->isComplete());
    EXPECT_EQ(completions, 1);
}

TEST_F(AssetsTest, RequestsAddedByACallbackFinishOnTheNextPassAndCountInTheFigure) {
    bool batchDone = false;
    auto batch = AssetManager::startAsync([&] { batchDone = true; });
    // This callback adds to the batch while the batch is working through its own requests, so the
    // list must tolerate growing during a pass. An empty callback, as given for the cube, is
    // accepted too.
    batch->addRequest("Texts/greeting", [&](const RequestProcess&) { batch->addRequest("Prefabs/Cube", {}); });
    batch->addRequest("Sound/equip", {});
    pass();
    // Both requests made at first have finished here, but the added one holds completion back.
    // Three requests are now known and two are done, hence one pending and a figure of 2/3.
    EXPECT_FALSE(batchDone);
    EXPECT_EQ(batch->pendingCount(), 1);
    EXPECT_FLOAT_EQ(batch->percentComplete(), 2.0f / 3.0f);
    pass();
    EXPECT_TRUE(batchDone);
    EXPECT_FLOAT_EQ(batch->percentComplete(), 1.0f);
}

TEST_F(AssetsTest, ARequestHandsOverTheResourceOfItsKindAndNothingOfTheOthers) {
    struct Case {
        const char* path;
        bool audio, templ, sprite, text;
    };
    // The last row is found nowhere, yet it still has to call back: five rows must give five
    // finished entries, with found() false for that one.
    const Case cases[] = {
        {"Sound/equip", true, false, false, false},
        {"Prefabs/Cube", false, true, false, true},  // a template is JSON text as well
        {"Sprites/ui/compass", false, false, true, false},
        {"Texts/greeting", false, false, false, true},
        {"Nothing/here", false, false, false, false},
    };
    auto batch = AssetManager::startAsync({});
    std::vector<RequestProcess> finished;
    // Copies of the finished requests are kept, so what they carry can be read once the pass is
    // over. Callbacks run last first, which is why the entries are looked up by path below and not
    // by position.
    for (const auto& c : cases) batch->addRequest(c.path, [&](const RequestProcess& p) { finished.push_back(p); });
    pass();
    ASSERT_EQ(finished.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto it = std::find_if(finished.begin(), finished.end(), [&](auto& p) { return p.request.path() == c.path; });
        ASSERT_NE(it, finished.end());
        const auto& r = it->request;
        EXPECT_EQ(r.audioClip() != nullptr, c.audio);
        EXPECT_EQ(r.templateAsset() != nullptr, c.templ);
        EXPECT_EQ(!r.sprites().empty(), c.sprite);
        EXPECT_EQ(!r.text().empty(), c.text);
        // found() has to agree with the four kinds taken together: true as soon as one of them was
        // handed over, false when none was.
        EXPECT_EQ(r.found(), c.audio || c.templ || c.sprite || c.text);
    }
    auto equip =
        std::find_if(finished.begin(), finished.end(), [](auto& p) { return p.request.path() == "Sound/equip"; });
    EXPECT_EQ(equip->request.audioClip()->sampleRate(), kBuiltinEquipRate);
    EXPECT_EQ(equip->request.audioClip()->frames(), 64);
    EXPECT_EQ(
        std::find_if(finished.begin(), finished.end(), [](auto& p) { return p.request.path() == "Texts/greeting"; })
            ->request.text(),
        "Hello from the resources\n");
    EXPECT_FALSE(log->contains("not found")) << "a path holding one kind is no miss for the others";
}

TEST_F(AssetsTest, ATemplateLoadedInABatchIsUsedByGetAssetWithoutASearch) {
    auto batch = AssetManager::startAsync({});
    AssetManager::loadTemplateAsync(batch, "Prefabs/Cube");
    EXPECT_EQ(AssetManager::cachedSource("Prefabs/Cube"), nullptr) << "not before the pass";
    pass();
    const AssetCacheSource* source = AssetManager::cachedSource("Prefabs/Cube");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->asset(), nullptr);
    EXPECT_EQ(source->bundleId(), "");
    // With the file gone a new search would come back empty, so an instance from getAsset can only
    // stem from the template the batch cached.
    std::filesystem::remove(resources() + "/Prefabs/Cube.json");
    EXPECT_NE(AssetManager::getAsset("Prefabs/Cube"), nullptr);

    // A name already cached adds no request.
    auto second = AssetManager::startAsync({});
    AssetManager::loadTemplateAsync(second, "Prefabs/Cube");
    // Nothing pending means loadTemplateAsync checks the cache before it adds to the batch.
    EXPECT_EQ(second->pendingCount(), 0);
}

TEST_F(AssetsTest, ATemplateABatchFoundNothingForIsRememberedEmpty) {
    auto batch = AssetManager::startAsync({});
    // Neither call can be answered from the cache, because the entry first appears during the
    // pass. The repeated name must end as one remembered miss.
    AssetManager::loadTemplateAsync(batch, "Prefabs/Later");
    AssetManager::loadTemplateAsync(batch, "Prefabs/Later");  // twice before either finished
    pass();
    // Two levels of null matter here: no source at all means the name was never settled, while a
    // source with a null asset means it was searched for and not found.
    ASSERT_NE(AssetManager::cachedSource("Prefabs/Later"), nullptr);
    EXPECT_EQ(AssetManager::cachedSource("Prefabs/Later")->asset(), nullptr);

    // Even once the template exists the remembered miss stands, and there is no further search.
    std::filesystem::copy_file(resources() + "/Prefabs/Cube.json", resources() + "/Prefabs/Later.json");
    // The file is now there to be found, so a null result shows that the remembered miss is what
    // answers. It is asked twice to show that the first call does not drop the entry.
    EXPECT_EQ(AssetManager::getAsset("Prefabs/Later"), nullptr);
    EXPECT_EQ(AssetManager::getAsset("Prefabs/Later"), nullptr);
    EXPECT_FALSE(log->contains("UNABLE TO LOAD ASSET "));
}

TEST_F(AssetsTest, SpritesLoadedInABatchAreCachedUnderTheirPathEvenWhenNoneWasFound) {
    auto batch = AssetManager::startAsync({});
    AssetManager::loadSpriteAsync(batch, Manifest::Data::SpriteIndex("Sprites/ui/compass", 0));
    AssetManager::loadSpriteAsync(batch, Manifest::Data::SpriteIndex("Sprites/ui/absent", 0));
    AssetManager::loadSpriteAsync(batch, Manifest::Data::SpriteIndex("", 0));
    EXPECT_EQ(batch->pendingCount(), 2) << "the empty entry loads nothing";
    pass();
    // Removing the picture rules out a second read from disk; the sprite below must come from the
    // array the batch cached.
    std::filesystem::remove(resources() + "/Sprites/ui/compass.png");
    auto compass = AssetManager::getSprite(Manifest::Data::SpriteIndex("Sprites/ui/compass", 0));
    ASSERT_NE(compass, nullptr);
    EXPECT_EQ(compass->width(), kBuiltinCompassSize);

    // The empty array cached for the absent path answers without looking again.
    writePicture(resources() + "/Sprites/ui/absent.png", 2, 2, {0, 0, 0, 255});
    // Index 0 lies past the end of an empty array, which gives null. A miss made by getSprite
    // itself is not remembered in this way; the batch is what stores the empty array.
    EXPECT_EQ(AssetManager::getSprite(Manifest::Data::SpriteIndex("Sprites/ui/absent", 0)), nullptr);
}
