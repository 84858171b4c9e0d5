#pragma once
// Behaviour attached to a scene object. Lifecycle: onCreate when added (or when its template has
// been built), onStart once when it first is active in the hierarchy, before its first update,
// then fixedUpdate/update/lateUpdate each frame while active, onDestroy when its object goes.
#include <nlohmann/json_fwd.hpp>

#include "engine/core/FrameRoutine.h"

namespace engine {

class SceneObject;
class Transform;

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    SceneObject& sceneObject() const { return *_owner; }
    Transform& transform() const;

    bool enabled() const { return _enabled; }
    void enabled(bool on) { _enabled = on; }
    bool isActiveAndEnabled() const;

    template <class T> T* getComponent() const;

    // Runs the routine now until its first wait; it then resumes at the frame loop's resumption
    // points while this component lives and its object is active.
    void startRoutine(FrameRoutine routine);
    void stopAllRoutines();

    // Fields from a template ({"type": "Name", ...fields}); called before onCreate.
    virtual void readFields(const nlohmann::json& fields);

protected:
    virtual void onCreate() {}
    virtual void onStart() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDestroy() {}

private:
    friend class SceneObject;
    friend class FrameLoop;
    friend class SceneGraph;
    SceneObject* _owner = nullptr;
    bool _enabled = true;
    bool _created = false;
    bool _started = false;
};

}  // namespace engine

#include "engine/core/SceneObject.h"

template <class T> T* engine::Component::getComponent() const { return _owner->getComponent<T>(); }
