// Scene loading by build index through the manager, and the built-in text resources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssetsFixture.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "qz/assets/AssetManager.h"
#include "support/Frames.h"

using QZ::AssetManager;
using namespace assets_test;

namespace {

// The build index is the position in this list: Init 0, Empty 1, Photo 2. Each builder creates one
// root object named after its scene, so a test can tell from that object that the scene was really
// built. The lambda copies the pointer to a string literal, which stays valid after the loop.
void registerScenes() {
    engine::SceneManager::buildList({"Init", "Empty", "Photo"});
    for (const char* name : {"Init", "Empty", "Photo"})
        engine::SceneManager::registerBuilder(
            name, [name](engine::Scene&) { engine::SceneObject::create(std::string("Root of ") + name); });
}

// One frame of the loop and the manager's pass, as the controller runs them.
void frame() {
    // The engine's frame runs first, so a scene it brings in can be noticed by the manager's pass
    // of the same frame.
    testing_support::runFrame();
    pass();
}

}  // namespace

TEST_F(AssetsTest, AnAsynchronousSceneLoadCallsBackInTheManagersPassOnceTheSceneIsThere) {
    registerScenes();
    int calls = 0;
    auto loader = AssetManager::loadSceneAsync(
        [&] {
            ++calls;
            EXPECT_TRUE(AssetManager::isSceneLoaded(2));
        },
        2, engine::LoadMode::Single);
    ASSERT_NE(loader, nullptr);
    EXPECT_FALSE(loader->isDone());
    // The loop ends with the first callback, and its limit of five frames turns a load that never
    // finishes into a failed check instead of a hang.
    for (int i = 0; i < 5 && calls == 0; ++i) frame();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(loader->isDone());
    EXPECT_TRUE(loader->doDelete);
    EXPECT_FLOAT_EQ(loader->progress(), 1.0f);
    EXPECT_NE(engine::SceneObject::find("Root of Photo"), nullptr);
    // One more frame shows that the finished loader is not called back again.
    frame();
    EXPECT_EQ(calls, 1);
}

TEST_F(AssetsTest, ScenesLoadAtOnceAdditivelyAndUnloadOnALaterPass) {
    registerScenes();
    int loaded = 0;
    AssetManager::loadScene([&] { ++loaded; }, 1, engine::LoadMode::Single);
    // The callback has already run although no frame or pass took place: loadScene does its work
    // inside the call.
    EXPECT_EQ(loaded, 1);
    // Additive keeps scene 1, so both are loaded afterwards, where Single would have replaced it.
    // An empty callback is allowed.
    AssetManager::loadScene({}, 2, engine::LoadMode::Additive);
    EXPECT_TRUE(AssetManager::isSceneLoaded(1));
    EXPECT_TRUE(AssetManager::isSceneLoaded(2));
    EXPECT_FALSE(AssetManager::isSceneLoaded(0));

    AssetManager::setSceneActive(2);
    EXPECT_EQ(engine::SceneManager::activeScene()->buildIndex(), 2);
    AssetManager::setSceneActive(0);
    EXPECT_TRUE(log->contains("[QZAssetManager] Cannot set scene #0 active because it's not loaded."));
    // The refused request leaves the active scene as it was; it is logged and nothing is switched.
    EXPECT_EQ(engine::SceneManager::activeScene()->buildIndex(), 2);

    int unloaded = 0;
    auto loader = AssetManager::unloadSceneAsync([&] { ++unloaded; }, 1);
    ASSERT_NE(loader, nullptr);
    EXPECT_TRUE(AssetManager::isSceneLoaded(1)) << "not inside the call";
    // The manager's pass alone is enough here; no engine frame is needed for the unload to take
    // effect.
    pass();
    EXPECT_EQ(unloaded, 1);
    EXPECT_FALSE(AssetManager::isSceneLoaded(1));
    EXPECT_TRUE(AssetManager::isSceneLoaded(2));

    // A scene that is not loaded cannot be unloaded; the caller is not left waiting.
    EXPECT_EQ(AssetManager::unloadSceneAsync([&] { ++unloaded; }, 1), nullptr);
    // The count rises from 1 to 2 within the call, so the callback runs even though null is
    // returned and no pass follows.
    EXPECT_EQ(unloaded, 2);
}

TEST_F(AssetsTest, TextResourcesReadByPathAndByFolder) {
    EXPECT_EQ(AssetManager::loadResourceText("Texts/greeting"), "Hello from the resources\n");
    EXPECT_EQ(AssetManager::loadResourceText("Texts/Notes/b"), "{\"second\": true}");

    // A missing text reads as an empty string, the same as an empty file would, so the log line is
    // what tells them apart.
    EXPECT_EQ(AssetManager::loadResourceText("Texts/absent"), "");
    EXPECT_TRUE(log->contains("[QZAssetManager](getText) No text file named 'Texts/absent' in resources folder!"));
    EXPECT_EQ(AssetManager::loadResourceText("Texts/Notes/d"), "") << "not a text ending";
    EXPECT_EQ(AssetManager::loadResourceText("../qz_assets/resources/Texts/greeting"), "");

    // Subfolders included, ordered by path; other files left out.
    EXPECT_EQ(AssetManager::loadResourceTextFolder("Texts/Notes"),
              (std::vector<std::string>{"third", "first", "{\"second\": true}"}));
    EXPECT_TRUE(AssetManager::loadResourceTextFolder("Texts/None").empty());
}

TEST_F(AssetsTest, ParkedInstancesSurviveASingleSceneLoadAndInstancesInUseGoWithTheirScene) {
    registerScenes();
    AssetManager::loadScene({}, 1, engine::LoadMode::Single);
    // Both instances are taken before either is returned, which makes them two separate objects.
    // Only the first is parked; the other stays in scene 1 and is lost when scene 2 replaces it.
    engine::SceneObject* parked = AssetManager::getAsset("Prefabs/Cube");
    engine::SceneObject* inUse = AssetManager::getAsset("Prefabs/Cube");
    AssetManager::returnAsset(parked);
    AssetManager::loadScene({}, 2, engine::LoadMode::Single);
    EXPECT_TRUE(inUse->isDestroyed());
    EXPECT_FALSE(parked->isDestroyed());
    testing_support::runFrame();
    // The same pointer comes back, so getAsset reuses a parked instance before making a new one.
    EXPECT_EQ(AssetManager::getAsset("Prefabs/Cube"), parked);
    // Parked instances live under this object, which is how they outlast the scene. Being handed
    // out again does not move the instance from there.
    EXPECT_EQ(engine::SceneObject::find("AssetManagerCache"), parked->parent());
}
