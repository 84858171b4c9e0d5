/*
 * Creates scene objects, links them into the tree and finds them again by name or path. An object
 * is reachable through its parent's children or, without a parent, through its scene's root list,
 * and its _scene pointer has to agree with that place. SceneGraph owns the objects, so create and
 * destroy hand over to it, and attach reports each new component there for its creation hook.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneGraph.h"

namespace engine {

SceneObject::SceneObject(std::string name, Scene* scene) : _name(std::move(name)), _scene(scene) {}

// Defined here, where Component is complete, because deleting through unique_ptr<Component> needs
// the full type.
SceneObject::~SceneObject() = default;

SceneObject* SceneObject::create(std::string name, SceneObject* parent) {
    // A child joins its parent's scene even when another scene is active.
    Scene* scene = parent ? parent->scene() : SceneManager::activeScene();
    SceneObject* object = SceneGraph::newObject(std::move(name), scene);
    if (parent) {
        object->_transform._parent = &parent->_transform;
        parent->_transform._children.push_back(&object->_transform);
    } else {
        scene->_roots.push_back(&object->_transform);
    }
    return object;
}

namespace {

SceneObject* findActive(Transform& t, std::string_view name) {
    SceneObject& o = t.sceneObject();
    // Prunes the whole branch. An object already marked for destruction is no longer found, even
    // though it exists until the flush.
    if (!o.activeSelf() || o.isDestroyed()) return nullptr;
    if (o.name() == name) return &o;
    for (Transform* c : t.children())
        if (SceneObject* found = findActive(*c, name)) return found;
    return nullptr;
}

}  // namespace

// The kept scene comes first in the list, so a kept object wins over one of the same name in a
// later scene.
SceneObject* SceneObject::find(std::string_view name) {
    for (auto& scene : SceneGraph::scenes())
        for (Transform* root : scene->roots())
            if (SceneObject* found = findActive(*root, name)) return found;
    return nullptr;
}

void SceneObject::destroy(SceneObject* object) {
    if (object && !object->_destroyPending) SceneGraph::markDestroyed(object);
}

void SceneObject::keepAcrossLoads(SceneObject* object) {
    if (!object) return;
    if (object->parent()) {
        Log::error("keepAcrossLoads only works for root objects: " + object->name());
        return;
    }
    // rootList() follows _scene, so the object must leave its old list before the loop below
    // changes that pointer.
    auto& roots = object->rootList();
    roots.erase(std::remove(roots.begin(), roots.end(), &object->_transform), roots.end());
    // Move the whole subtree into the kept scene.
    std::vector<SceneObject*> stack{object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->_scene = SceneGraph::keptScene();
        for (Transform* c : o->_transform.children()) stack.push_back(&c->sceneObject());
    }
    // Only the root is listed; its children are reached through it.
    SceneGraph::keptScene()->_roots.push_back(&object->_transform);
}

SceneObject* SceneObject::parent() const { return _transform.parent() ? &_transform.parent()->sceneObject() : nullptr; }

bool SceneObject::activeInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent())
        if (!o->_activeSelf) return false;
    return true;
}

// Follows the first child that matches each part and does not go back to try a second child of the
// same name. Empty parts are skipped, so "Body//Arm" finds the same object as "Body/Arm". An empty
// path or "/" never leaves this object and gives null.
SceneObject* SceneObject::findPath(std::string_view path) const {
    const SceneObject* current = this;
    while (!path.empty() && current) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const SceneObject* next = nullptr;
        for (Transform* c : current->_transform.children())
            if (c->sceneObject().name() == part) {
                next = &c->sceneObject();
                break;
            }
        current = next;
    }
    return const_cast<SceneObject*>(current == this ? nullptr : current);
}

SceneObject* SceneObject::child(size_t index) const {
    Transform* t = _transform.child(index);
    return t ? &t->sceneObject() : nullptr;
}

// Owner and list entry are set before created(), because outside a build onCreate runs inside that
// call and may look up its object or sibling components.
Component* SceneObject::attach(std::unique_ptr<Component> component) {
    component->_owner = this;
    Component* raw = component.get();
    _components.push_back(std::move(component));
    SceneGraph::created(raw);
    return raw;
}

std::vector<Transform*>& SceneObject::rootList() { return _scene->_roots; }

// Changes the scene pointers of the subtree only; root and child lists are left to the caller.
void SceneObject::adoptSceneOf(SceneObject* parent) {
    // Children follow their parent's scene; an object made a root stays in its own scene.
    if (!parent || parent->_scene == _scene) return;
    std::vector<SceneObject*> stack{this};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->_scene = parent->_scene;
        for (Transform* c : o->_transform.children()) stack.push_back(&c->sceneObject());
    }
}

}  // namespace engine
