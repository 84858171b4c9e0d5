// Pools per type: hand-out order, parking under the container, filling, disposal and requests
// for types that were never registered.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "qz/pooling/CacheManager.h"
#include "qz/pooling/CacheableObject.h"
#include "support/Frames.h"

using namespace QZ::Pooling;

namespace {

// Counts its constructions, so a test can tell a reused object from a newly made one.
class Spark : public CacheableObject {
public:
    Spark() : CacheableObject("Spark") { ++made; }
    // Shared by all tests in the process, so a test that reads it sets it back to 0 first.
    static inline int made = 0;
};

class Smoke : public CacheableObject {
public:
    Smoke() : CacheableObject("Smoke") {}
};

// An object that forgets to call its return function.
class Stubborn : public CacheableObject {
public:
    // Nothing reaches the base class from here, so the object is never parked and a fill sees no
    // growth in the pool.
    void dispose() override {}
};

}  // namespace

TEST(Pooling, FirstRequestMakesAnObjectAndItComesBackAfterDisposing) {
    CacheManager manager;
    manager.addCache<Spark>(4, 0, 4);
    Spark::made = 0;
    std::shared_ptr<Spark> first = manager.request<Spark>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Spark::made, 1);
    Cache* cache = manager.cache(typeid(Spark));
    EXPECT_EQ(cache->parked(), 0) << "an object in use is not counted in the pool";

    first->dispose();
    EXPECT_EQ(cache->parked(), 1);
    // The test's own shared_ptr still refers to the parked object, so its new parent can be
    // inspected after dispose.
    EXPECT_EQ(first->rootTransform()->parent(), &cache->container()->transform());
    EXPECT_EQ(cache->container()->name(), "Container: " + cache->type().name);
    EXPECT_EQ(cache->container()->parent(), manager.root());
    EXPECT_EQ(manager.root()->name(), "CacheManager");

    // The same pointer together with an unchanged count of 1 shows that the parked object was
    // handed out again and no second one was built.
    EXPECT_EQ(manager.request<Spark>(), first);
    EXPECT_EQ(Spark::made, 1);
}

TEST(Pooling, ObjectsComeBackLastInFirstOut) {
    CacheManager manager;
    // Two objects are out at once below and both park again, so these arguments cap neither the
    // requests nor the parked objects.
    manager.addCache<Spark>(1, 0, 1);
    auto a = manager.request<Spark>();
    auto b = manager.request<Spark>();
    a->dispose();
    b->dispose();
    EXPECT_EQ(manager.request<Spark>(), b);
    EXPECT_EQ(manager.request<Spark>(), a);
    // Disposing twice does not park the object twice.
    a->dispose();
    a->dispose();
    EXPECT_EQ(manager.cache(typeid(Spark))->parked(), 1);
}

TEST(Pooling, FillingCreatesTheInitialObjectsOnceAndStopsAtAFailure) {
    CacheManager manager;
    // The middle argument is the initial fill: 3 parked Spark objects after processFill, and 0 for
    // Smoke.
    manager.addCache<Spark>(2, 3, 2);
    manager.addCache<Smoke>(2, 0, 2);
    Spark::made = 0;
    EXPECT_TRUE(manager.processFill(1));
    EXPECT_EQ(manager.cache(typeid(Spark))->parked(), 3) << "one call fills completely; its amount is not used";
    EXPECT_EQ(manager.cache(typeid(Smoke))->parked(), 0) << "an initial fill of 0 creates nothing";
    // A repeated fill still reports success but builds nothing, so the count stays at 3.
    EXPECT_TRUE(manager.processFill(1));
    EXPECT_EQ(Spark::made, 3);

    auto log = engine::CaptureLogSink::attach();
    CacheManager stubborn;
    stubborn.addCache<Stubborn>(2, 2, 2);
    // Registered after the failing pool, so its empty pool shows that processFill gives up before
    // reaching it.
    stubborn.addCache<Spark>(2, 2, 2);
    EXPECT_FALSE(stubborn.processFill(1)) << "an object that never parks must not loop forever";
    EXPECT_EQ(stubborn.cache(typeid(Spark))->parked(), 0) << "stops at the first failing pool";
    EXPECT_TRUE(log->contains("[Cache](fillCache)"));
}

TEST(Pooling, UnregisteredTypesAndWrongTypesAreLoggedAndGiveNone) {
    auto log = engine::CaptureLogSink::attach();
    CacheManager manager;
    EXPECT_EQ(manager.request<Spark>(), nullptr);
    EXPECT_TRUE(log->contains("[CacheManager](request) No cache registered for"));

    manager.addCache<Spark>(2, 1, 2);
    // The first registration wins: after the fill below 1 object is parked, not 9.
    manager.addCache<Spark>(9, 9, 9);
    EXPECT_TRUE(log->contains("[CacheManager](addCache) A cache for"));
    manager.processFill(0);
    Cache* cache = manager.cache(typeid(Spark));
    EXPECT_EQ(cache->request<Smoke>(), nullptr);
    EXPECT_EQ(cache->parked(), 1) << "the parked object stays for a request of its own type";
    EXPECT_NE(manager.request<Spark>(), nullptr);
}

TEST(Pooling, DisposeDestroysParkedObjectsButNotThoseInUse) {
    auto manager = std::make_unique<CacheManager>();
    manager->addCache<Spark>(4, 2, 4);
    manager->processFill(0);
    // Both filled objects are taken and one is given back, which leaves one parked and one in use
    // when the manager is disposed.
    auto inUse = manager->request<Spark>();
    auto parked = manager->request<Spark>();
    parked->dispose();
    engine::SceneObject* root = manager->root();
    ASSERT_NE(root, nullptr);

    manager->dispose();
    EXPECT_EQ(parked->sceneObject(), nullptr) << "parked objects are destroyed";
    ASSERT_NE(inUse->sceneObject(), nullptr) << "objects in use are not";
    EXPECT_EQ(inUse->rootTransform()->parent(), nullptr) << "handed out from under the container";
    // Lookups by name are made only after a frame has run, once the destroyed objects have left
    // the scene.
    testing_support::runFrame();
    EXPECT_EQ(engine::SceneObject::find("CacheManager"), nullptr);
    // Both objects carry the name Spark, so finding the one in use also shows that the parked one
    // is gone.
    EXPECT_EQ(engine::SceneObject::find("Spark"), inUse->sceneObject());

    // Returning after the pool is gone: nothing can park it, so it is destroyed.
    auto log = engine::CaptureLogSink::attach();
    // The object in use outlives its manager here, so its return function has to work without the
    // pool.
    manager.reset();
    inUse->dispose();
    EXPECT_TRUE(log->contains("[Cache](returnFunction) The pool was disposed"));
    EXPECT_EQ(inUse->sceneObject(), nullptr);
}
