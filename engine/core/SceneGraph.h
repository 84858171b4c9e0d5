#pragma once
// Owner of every scene object and scene; the frame loop walks it. Not for product code.
#include <memory>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

class Component;
class SceneObject;

class SceneGraph {
public:
    static SceneObject* newObject(std::string name, Scene* scene);
    static Scene* keptScene();
    static Scene* newScene(int buildIndex, std::string name);
    static const std::vector<std::unique_ptr<Scene>>& scenes();
    static void removeScene(Scene* scene);

    // Components of active-in-hierarchy objects in scene order: kept objects first, then the
    // scenes in load order, each tree depth first.
    static void collectActiveComponents(std::vector<Component*>& out);

    static void markDestroyed(SceneObject* object);
    // Runs onDestroy of every object destroyed this frame and frees them.
    static void flushDestroyed();

    // Deferred creation hooks while a template is being built.
    static void beginBuild();
    static void endBuild();
    static void created(Component* component);

private:
    static void runCreate(Component* component);
};

}  // namespace engine
