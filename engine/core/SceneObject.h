#pragma once
// A node of the scene graph: a name, an active flag, a transform, components, children.
// Objects belong to a scene and are destroyed at the end of the frame in which destroy() is called.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Transform.h"

namespace engine {

class Component;
class Scene;

class SceneObject {
public:
    // A new active object under parent, or a root of the active scene.
    static SceneObject* create(std::string name, SceneObject* parent = nullptr);
    // The first active object with this name, over every loaded scene.
    static SceneObject* find(std::string_view name);
    // Takes effect at the end of the frame: the object and its children run onDestroy and go.
    static void destroy(SceneObject* object);
    // Keeps a root object (and its subtree) alive across single scene loads.
    static void keepAcrossLoads(SceneObject* object);

    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    const std::string& name() const { return _name; }
    void name(std::string n) { _name = std::move(n); }
    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }
    SceneObject* parent() const;
    Scene* scene() const { return _scene; }
    int layer() const { return _layer; }
    void layer(int l) { _layer = l; }

    void setActive(bool active) { _activeSelf = active; }
    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const;
    bool isDestroyed() const { return _destroyPending; }

    // Below this object, by child names separated by '/'; inactive objects included.
    SceneObject* findPath(std::string_view path) const;
    SceneObject* child(size_t index) const;
    size_t childCount() const { return _transform.childCount(); }

    template <class T, class... Args> T* addComponent(Args&&... args);
    template <class T> T* getComponent() const;
    template <class T> T* getComponentInParent() const;    // this object first, then its ancestors
    template <class T> T* getComponentInChildren() const;  // this object first, then depth first
    template <class T> std::vector<T*> getComponentsInChildren() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    // Objects built inside a template instantiation get their onCreate once the whole tree is built.
    Component* attach(std::unique_ptr<Component> component);

private:
    friend class Transform;
    friend class SceneGraph;
    SceneObject(std::string name, Scene* scene);
    std::vector<Transform*>& rootList();
    void adoptSceneOf(SceneObject* parent);

    std::string _name;
    Scene* _scene;
    Transform _transform{*this};
    std::vector<std::unique_ptr<Component>> _components;
    int _layer = 0;
    bool _activeSelf = true;
    bool _destroyPending = false;
};

template <class T, class... Args> T* SceneObject::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    return static_cast<T*>(attach(std::make_unique<T>(std::forward<Args>(args)...)));
}

template <class T> T* SceneObject::getComponent() const {
    for (auto& c : _components)
        if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
    return nullptr;
}

template <class T> T* SceneObject::getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent())
        if (auto* found = o->getComponent<T>()) return found;
    return nullptr;
}

template <class T> T* SceneObject::getComponentInChildren() const {
    if (auto* found = getComponent<T>()) return found;
    for (Transform* t : _transform.children())
        if (auto* found = t->sceneObject().getComponentInChildren<T>()) return found;
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::getComponentsInChildren() const {
    std::vector<T*> out;
    for (auto& c : _components)
        if (auto* typed = dynamic_cast<T*>(c.get())) out.push_back(typed);
    for (Transform* t : _transform.children()) {
        auto below = t->sceneObject().getComponentsInChildren<T>();
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

}  // namespace engine

#include "engine/core/Component.h"
