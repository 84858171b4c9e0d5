// Finding objects, the hierarchy, and scene loads by build index.
#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "support/Frames.h"

using namespace engine;
using testing_support::runFrame;

TEST(Find, ByNameSeesActiveObjectsOnlyAndByPathSeesInactiveToo) {
    SceneObject* root = SceneObject::create("root");
    SceneObject* icon = SceneObject::create("icon", root);
    SceneObject* star = SceneObject::create("map_star", icon);
    // Only icon's own flag changes. map_star keeps activeSelf true and is inactive solely through
    // its parent, which is why find skips it while findPath, walking down from root, still reaches
    // it.
    icon->setActive(false);

    EXPECT_EQ(SceneObject::find("root"), root);
    EXPECT_EQ(SceneObject::find("map_star"), nullptr) << "below an inactive parent";
    EXPECT_EQ(root->findPath("icon/map_star"), star);
    EXPECT_EQ(root->findPath("icon"), icon);
    EXPECT_EQ(root->findPath("icon/missing"), nullptr);
    EXPECT_EQ(root->findPath("map_star"), nullptr) << "paths start at direct children";
    EXPECT_FALSE(star->activeInHierarchy());
    EXPECT_TRUE(star->activeSelf());

    // Switching the parent back is enough; nothing has to be done to map_star itself.
    icon->setActive(true);
    EXPECT_EQ(SceneObject::find("map_star"), star);
}

TEST(Hierarchy, SiblingOrderAndReparenting) {
    SceneObject* parent = SceneObject::create("parent");
    SceneObject* a = SceneObject::create("a", parent);
    SceneObject* b = SceneObject::create("b", parent);
    SceneObject* c = SceneObject::create("c", parent);
    EXPECT_EQ(b->transform().siblingIndex(), 1);
    // The order runs from a, b, c to b, c, a here, and setting c to index 0 then gives c, b, a.
    // Moving one child shifts the others without changing their order among themselves.
    a->transform().setAsLastSibling();
    EXPECT_EQ(parent->child(0), b);
    EXPECT_EQ(parent->child(2), a);
    c->transform().siblingIndex(0);
    EXPECT_EQ(parent->child(0), c);

    SceneObject* other = SceneObject::create("other");
    b->transform().setParent(&other->transform());
    EXPECT_EQ(parent->childCount(), 2u);
    EXPECT_EQ(b->parent(), other);
    // No cycles: a parent cannot go below its own child.
    other->transform().setParent(&b->transform());
    // The refused call leaves other as a root, where it was before, with b still meant to be its
    // child.
    EXPECT_EQ(other->parent(), nullptr);
}

TEST(Scenes, SingleLoadKeepsOnlyObjectsKeptAcrossLoads) {
    int built = 0;
    SceneManager::buildList({"First", "Second"});
    SceneManager::registerBuilder("First", [](Scene&) {
        SceneObject::create("controller");
        SceneObject::create("scenery");
    });
    SceneManager::registerBuilder("Second", [&](Scene&) {
        ++built;
        SceneObject::create("ar");
    });
    SceneManager::loadScene(0);
    SceneObject* controller = SceneObject::find("controller");
    // The child is never marked as kept. It survives the load because it hangs below controller,
    // which is.
    SceneObject* child = SceneObject::create("child", controller);
    // Has to come before the second load, which removes what is not marked; scenery is left
    // unmarked to show that.
    SceneObject::keepAcrossLoads(controller);
    runFrame();

    Scene* second = SceneManager::loadScene(1);
    ASSERT_NE(second, nullptr);
    // Checked before a frame runs: the old scene's objects can no longer be found as soon as
    // loadScene returns.
    EXPECT_EQ(SceneObject::find("scenery"), nullptr);
    // A frame passes before the remaining checks, so work put off to the frame would have had its
    // chance to remove controller or to run the builder twice.
    runFrame();
    EXPECT_EQ(SceneObject::find("controller"), controller);
    EXPECT_EQ(controller->findPath("child"), child);
    EXPECT_NE(SceneObject::find("ar"), nullptr);
    EXPECT_EQ(SceneManager::loadedScenes().size(), 1u);
    EXPECT_EQ(SceneManager::activeScene(), second);
    EXPECT_EQ(built, 1);
}

TEST(Scenes, AsynchronousLoadReportsProgressAndCompletesOnALaterFrame) {
    // The position in this list is the build index: Start is 0, Menu 1 and AR 2. Menu gets no
    // builder, and the test never loads it.
    SceneManager::buildList({"Start", "Menu", "AR"});
    SceneManager::registerBuilder("Start", [](Scene&) { SceneObject::create("start object"); });
    SceneManager::registerBuilder("AR", [](Scene&) { SceneObject::create("AR Session"); });
    SceneManager::loadScene(0);

    // The request alone does nothing yet: progress is 0. After one frame it is above 0 but the
    // scene's objects do not exist, and after the second it is 1 and they do.
    auto load = SceneManager::loadSceneAsync(2, LoadMode::Additive);
    EXPECT_FALSE(load->isDone());
    EXPECT_EQ(load->progress(), 0.0f);
    runFrame();
    EXPECT_FALSE(load->isDone());
    EXPECT_GT(load->progress(), 0.0f);
    EXPECT_EQ(SceneObject::find("AR Session"), nullptr);
    runFrame();
    EXPECT_TRUE(load->isDone());
    EXPECT_EQ(load->progress(), 1.0f);
    EXPECT_NE(SceneObject::find("AR Session"), nullptr);
    EXPECT_NE(SceneObject::find("start object"), nullptr) << "additive keeps what was there";
    EXPECT_EQ(SceneManager::sceneByBuildIndex(2)->name(), "AR");
}

TEST(Scenes, UnknownBuildIndexIsALogLineAndNoScene) {
    SceneManager::buildList({"Only"});
    // The list has one entry, so 0 is its only valid index; 5 gives a null scene that the caller
    // has to check for.
    EXPECT_EQ(SceneManager::loadScene(5), nullptr);
}
