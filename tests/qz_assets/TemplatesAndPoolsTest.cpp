// Templates by name and their pooled instances: distinct instances, parking and recycling with
// the template's placement restored, objects the manager did not make, names found nowhere, and
// what unloading and emptying the pools keep.
#include <gtest/gtest.h>

#include <filesystem>

#include "AssetsFixture.h"
#include "engine/core/SceneGraph.h"
#include "engine/core/SceneObject.h"
#include "qz/assets/AssetCacheTag.h"
#include "qz/assets/AssetManager.h"
#include "support/Frames.h"

using QZ::AssetManager;
using namespace assets_test;

namespace {

// Takes the placement written in the Cube template as fixed numbers: position (1, 2, 3), 90
// degrees about y, scale 2. New, recycled and rebuilt instances all go through this check, so a
// change to the template's root placement has to be made here too. Only the angle gets a
// tolerance; position and scale must match exactly.
void expectCubePlacement(const engine::SceneObject& o) {
    const auto& t = o.transform();
    EXPECT_EQ(t.localPosition(), glm::vec3(1, 2, 3));
    EXPECT_NEAR(t.localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(t.localScale(), glm::vec3(2));
}

}  // namespace

TEST_F(AssetsTest, InstancesAreDistinctUntilOneIsGivenBackAndThenItIsReusedAtTheTemplatesPlacement) {
    // Nothing has been given back yet, so both requests have to build. The manager is reached
    // through static calls, and the parked counts below hold only if the test starts with an empty
    // pool for this name.
    engine::SceneObject* first = AssetManager::getAsset("Prefabs/Cube");
    engine::SceneObject* second = AssetManager::getAsset("Prefabs/Cube");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->name(), "Cube");
    ASSERT_NE(first->findPath("Face"), nullptr) << "the whole tree is built";
    expectCubePlacement(*first);
    // The tag ties an instance to the name it was requested under, the same string that
    // parkedCount takes.
    auto* tag = first->getComponent<QZ::Utils::AssetCacheTag>();
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->id, "Prefabs/Cube");

    // The caller moves it about, hangs it somewhere, then gives it back.
    engine::SceneObject* holder = engine::SceneObject::create("Holder");
    first->transform().setParent(&holder->transform(), false);
    // Position, angles and scale are all set away from the template's values, so a recycling step
    // that forgot one of them would fail expectCubePlacement further down.
    first->transform().localPosition({9, 9, 9});
    first->transform().localEulerAngles({10, 20, 30});
    first->transform().localScale({0.5f, 0.5f, 0.5f});
    // The second argument asks for the log line. The wording checked next is the one for objects
    // the manager recognises as its own; strangers get a different one.
    AssetManager::returnAsset(first, true);
    EXPECT_TRUE(log->contains("Returning tracked object"));
    EXPECT_FALSE(first->activeSelf());
    // The parent is asserted first because the next two checks dereference it. It must have
    // changed from Holder to the manager's own cache object.
    ASSERT_NE(first->parent(), nullptr);
    EXPECT_EQ(first->parent()->name(), "AssetManagerCache");
    EXPECT_EQ(first->parent()->scene(), engine::SceneGraph::keptScene()) << "parked instances survive scene loads";
    EXPECT_EQ(AssetManager::parkedCount("Prefabs/Cube"), 1);

    // The same pointer coming back shows reuse, and the placement check then shows that the scale
    // of 0.5 and the other changes were undone.
    engine::SceneObject* again = AssetManager::getAsset("Prefabs/Cube");
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->activeSelf());
    expectCubePlacement(*again);
    EXPECT_EQ(AssetManager::parkedCount("Prefabs/Cube"), 0);
    // The parked instance was taken out just above and is still in use, so this request has to
    // build another one.
    EXPECT_NE(AssetManager::getAsset("Prefabs/Cube"), first) << "the pool is empty again";
}

TEST_F(AssetsTest, PoolsHandOutTheMostRecentlyParkedInstanceAndNeverTheSameOneTwice) {
    engine::SceneObject* a = AssetManager::getAsset("Prefabs/Cube");
    engine::SceneObject* b = AssetManager::getAsset("Prefabs/Cube");
    AssetManager::returnAsset(a);
    AssetManager::returnAsset(b);
    // The count stays at 2 because b is already parked. Were it entered a second time, two later
    // requests would both receive b and two callers would share one object.
    AssetManager::returnAsset(b);  // given back twice by mistake
    EXPECT_EQ(AssetManager::parkedCount("Prefabs/Cube"), 2);
    // Parked in the order a, b, the instances come back as b, then a.
    EXPECT_EQ(AssetManager::getAsset("Prefabs/Cube"), b);
    EXPECT_EQ(AssetManager::getAsset("Prefabs/Cube"), a);
    EXPECT_EQ(AssetManager::parkedCount("Prefabs/Cube"), 0);
}

TEST_F(AssetsTest, ClearingTheTransformZeroesPositionAndRotationButKeepsTheScale) {
    for (bool recycled : {false, true}) {
        SCOPED_TRACE(recycled ? "recycled" : "new");
        // The object from the first pass is still in use, so this builds a second one and parks it
        // at once. The request below then finds exactly that one in the pool and takes the
        // recycling path.
        if (recycled) AssetManager::returnAsset(AssetManager::getAsset("Prefabs/Cube"));
        // The second argument replaces the template's position and rotation. It has to work both
        // for a new instance and for one whose placement is restored from the pool.
        engine::SceneObject* o = AssetManager::getAsset("Prefabs/Cube", true);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->transform().localPosition(), glm::vec3(0));
        // glm's quaternion constructor takes w first, so (1, 0, 0, 0) is the identity rotation.
        EXPECT_EQ(o->transform().localRotation(), glm::quat(1, 0, 0, 0));
        EXPECT_EQ(o->transform().localScale(), glm::vec3(2));
    }
}

TEST_F(AssetsTest, GivingBackAnObjectTheManagerDidNotMakeDestroysIt) {
    for (bool logged : {true, false}) {
        // The pass that logs comes first, so its message would still be there and fail the silent
        // pass without this.
        log->clear();
        engine::SceneObject* stranger = engine::SceneObject::create("Stranger");
        AssetManager::returnAsset(stranger, logged);
        // The flag is set at once, while the object can still be read. After the frame below the
        // pointer is no longer used and the object is looked up by name instead.
        EXPECT_TRUE(stranger->isDestroyed());
        EXPECT_EQ(log->contains("Destroying non-tracked object"), logged);
        testing_support::runFrame();
        EXPECT_EQ(engine::SceneObject::find("Stranger"), nullptr);
    }
}

TEST_F(AssetsTest, ANameFoundNowhereIsSearchedForAgainOnEveryRequest) {
    EXPECT_EQ(AssetManager::getAsset("Prefabs/Nowhere"), nullptr);
    EXPECT_EQ(AssetManager::getAsset("Prefabs/Nowhere"), nullptr);
    // Two requests leave two messages. A remembered miss would have answered the second one
    // silently and left the count at 1.
    EXPECT_EQ(log->count("UNABLE TO LOAD ASSET "), 2u);
    EXPECT_EQ(AssetManager::cachedSource("Prefabs/Nowhere"), nullptr);

    // Because nothing was remembered, a template that appears later is found.
    std::filesystem::copy_file(resources() + "/Prefabs/Cube.json", resources() + "/Prefabs/Nowhere.json");
    EXPECT_NE(AssetManager::getAsset("Prefabs/Nowhere"), nullptr);
    // The count is still 2 because the successful request adds no message.
    EXPECT_EQ(log->count("UNABLE TO LOAD ASSET "), 2u);
}

TEST_F(AssetsTest, EmptyingThePoolsDestroysParkedInstancesButKeepsTheTemplates) {
    // Both are taken before either is returned; otherwise the second request would get the parked
    // one back and there would be only one object.
    engine::SceneObject* parked = AssetManager::getAsset("Prefabs/Cube");
    engine::SceneObject* inUse = AssetManager::getAsset("Prefabs/Cube");
    AssetManager::returnAsset(parked);
    AssetManager::destroyAssetCache();
    EXPECT_TRUE(parked->isDestroyed());
    EXPECT_FALSE(inUse->isDestroyed()) << "instances in use belong to their callers";
    EXPECT_EQ(AssetManager::parkedCount("Prefabs/Cube"), 0);
    testing_support::runFrame();

    // The template is still cached: with its file gone it is built all the same, without a search.
    std::filesystem::remove(resources() + "/Prefabs/Cube.json");
    // Starts from an empty log, so the last check speaks only for the request made after the file
    // was removed.
    log->clear();
    engine::SceneObject* fresh = AssetManager::getAsset("Prefabs/Cube");
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->isDestroyed());
    expectCubePlacement(*fresh);
    EXPECT_FALSE(log->contains("UNABLE TO LOAD ASSET "));
}

TEST_F(AssetsTest, UnloadingAnAssetForgetsItsTemplateAndDestroysItsParkedInstances) {
    engine::SceneObject* parked = AssetManager::getAsset("Prefabs/Cube");
    AssetManager::returnAsset(parked);
    // Asserted before unloading, so that the null found afterwards can only be the work of
    // unloadAsset.
    ASSERT_NE(AssetManager::cachedSource("Prefabs/Cube"), nullptr);
    AssetManager::unloadAsset("Prefabs/Cube");
    EXPECT_TRUE(parked->isDestroyed());
    EXPECT_EQ(AssetManager::cachedSource("Prefabs/Cube"), nullptr);
    EXPECT_EQ(AssetManager::parkedCount("Prefabs/Cube"), 0);

    // Removing the file tells the two kinds of clearing apart: after destroyAssetCache the same
    // request still succeeds from the cached template, while after unloadAsset it has to go back
    // to the file and fails.
    std::filesystem::remove(resources() + "/Prefabs/Cube.json");
    EXPECT_EQ(AssetManager::getAsset("Prefabs/Cube"), nullptr) << "the template is looked for again";
    EXPECT_TRUE(log->contains("UNABLE TO LOAD ASSET "));
}

TEST_F(AssetsTest, AParkedInstanceDestroyedByOthersIsNeverHandedOut) {
    engine::SceneObject* parked = AssetManager::getAsset("Prefabs/Cube");
    AssetManager::returnAsset(parked);
    // The object is destroyed without telling the manager, so the pool still has an entry for it
    // when the next request comes.
    engine::SceneObject::destroy(parked);
    EXPECT_NE(AssetManager::getAsset("Prefabs/Cube"), parked) << "destroyed this frame";

    // The instance handed out just above was not given back, so this is a further new one. It goes
    // through the second case, where a whole frame passes before the pool is asked.
    engine::SceneObject* other = AssetManager::getAsset("Prefabs/Cube");
    AssetManager::returnAsset(other);
    engine::SceneObject::destroy(other);
    testing_support::runFrame();  // the object is gone now
    EXPECT_EQ(AssetManager::parkedCount("Prefabs/Cube"), 0);
    // The name is checked and not the address, because a new object may be given the memory of the
    // one that is gone.
    engine::SceneObject* next = AssetManager::getAsset("Prefabs/Cube");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->name(), "Cube");
}
