/*
 * Owns the scene objects and scenes, and decides when their creation and destruction hooks run.
 * Destruction has two steps: markDestroyed flags a tree and queues it, and flushDestroyed later
 * runs onDestroy, unlinks the objects and frees them. Creation hooks run at once, or wait in
 * pendingCreate while a build is open and run when the outermost endBuild closes it. Other code
 * holds plain pointers into this state, which end with that flush.
 */
#include "engine/core/SceneGraph.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/SceneObject.h"

namespace engine {
namespace {

struct GraphState {
    std::vector<std::unique_ptr<SceneObject>> objects;
    std::vector<std::unique_ptr<Scene>> scenes;  // [0] is the kept scene
    std::vector<SceneObject*> destroyed;
    std::vector<Component*> pendingCreate;
    // Counts nested builds; creation hooks wait while it is above zero.
    int buildDepth = 0;

    GraphState() { scenes.push_back(std::make_unique<Scene>(-1, "KeptAcrossLoads")); }
};

GraphState& graphState() {
    // Never destroyed: objects may still be torn down while the process exits.
    static GraphState& s = *new GraphState;
    return s;
}

// An inactive object cuts off its whole subtree, so children with their own flag on are left out
// too.
void collect(Transform& t, std::vector<Component*>& out) {
    SceneObject& o = t.sceneObject();
    if (!o.activeSelf()) return;
    for (auto& c : o.components()) out.push_back(c.get());
    for (Transform* child : t.children()) collect(*child, out);
}

// Parents are listed before their children, which also sets the order of their onDestroy calls.
void markTree(SceneObject* o, std::vector<SceneObject*>& out) {
    out.push_back(o);
    for (Transform* c : o->transform().children()) markTree(&c->sceneObject(), out);
}

}  // namespace

void SceneGraph::runCreate(Component* c) {
    if (c->_created) return;
    // Set before the hook, so a second call cannot run it again. flushDestroyed reads the flag
    // too: a component that never had onCreate gets no onDestroy.
    c->_created = true;
    c->onCreate();
}

// The object is owned from here on but linked nowhere; SceneObject::create adds it to a parent or
// a root list.
SceneObject* SceneGraph::newObject(std::string name, Scene* scene) {
    auto object = std::unique_ptr<SceneObject>(new SceneObject(std::move(name), scene));
    SceneObject* raw = object.get();
    graphState().objects.push_back(std::move(object));
    return raw;
}

Scene* SceneGraph::keptScene() { return graphState().scenes.front().get(); }

Scene* SceneGraph::newScene(int buildIndex, std::string name) {
    graphState().scenes.push_back(std::make_unique<Scene>(buildIndex, std::move(name)));
    return graphState().scenes.back().get();
}

const std::vector<std::unique_ptr<Scene>>& SceneGraph::scenes() { return graphState().scenes; }

void SceneGraph::removeScene(Scene* scene) {
    if (scene == keptScene()) return;
    for (Transform* root : std::vector<Transform*>(scene->roots())) SceneObject::destroy(&root->sceneObject());
    // isLoaded() turns false at once, although the objects still exist.
    scene->_loaded = false;
    // The scene record stays until its objects are gone at the end of the frame.
}

void SceneGraph::collectActiveComponents(std::vector<Component*>& out) {
    out.clear();
    for (auto& scene : graphState().scenes)
        for (Transform* root : scene->roots()) collect(*root, out);
}

// The flag keeps an object from being queued twice. If a child is destroyed and then its parent in
// the same frame, the child is queued once, ahead of the parent.
void SceneGraph::markDestroyed(SceneObject* object) {
    std::vector<SceneObject*> tree;
    markTree(object, tree);
    for (SceneObject* o : tree)
        if (!o->_destroyPending) {
            o->_destroyPending = true;
            graphState().destroyed.push_back(o);
        }
}

void SceneGraph::flushDestroyed() {
    auto& s = graphState();
    while (!s.destroyed.empty()) {
        std::vector<SceneObject*> batch;
        batch.swap(s.destroyed);
        // Hooks first, while the whole tree still exists; a hook may destroy further objects.
        for (SceneObject* o : batch)
            for (auto& c : o->_components)
                if (c->_created) c->onDestroy();
        for (SceneObject* o : batch) {
            for (auto& c : o->_components) RoutineScheduler::stopAll(c.get());
            auto& siblings = o->_transform.siblings();
            siblings.erase(std::remove(siblings.begin(), siblings.end(), &o->_transform), siblings.end());
            o->_transform._parent = nullptr;
            o->_transform._children.clear();
        }
        // Must come before the objects are freed, since it reaches each waiting component's owner
        // to read the flag.
        std::erase_if(s.pendingCreate, [](Component* c) { return c->sceneObject()._destroyPending; });
        std::erase_if(s.objects, [](const std::unique_ptr<SceneObject>& o) { return o->_destroyPending; });
    }
    // Both conditions count: a loaded scene may be empty and stays. The kept scene stays as well,
    // because removeScene refuses it.
    std::erase_if(s.scenes, [](const std::unique_ptr<Scene>& sc) { return !sc->isLoaded() && sc->roots().empty(); });
}

void SceneGraph::beginBuild() { ++graphState().buildDepth; }

void SceneGraph::endBuild() {
    auto& s = graphState();
    if (--s.buildDepth > 0) return;
    // Creation hooks may add components; those run right away, since no build is in progress.
    std::vector<Component*> batch;
    // Taken out of the shared list first, because a hook may build another template, which fills
    // and drains pendingCreate itself while this loop runs.
    batch.swap(s.pendingCreate);
    for (Component* c : batch) runCreate(c);
}

void SceneGraph::created(Component* component) {
    if (graphState().buildDepth > 0) graphState().pendingCreate.push_back(component);
    else runCreate(component);
}

}  // namespace engine
