/*
 * Turns build indices into live scenes: the index picks a name from the build list, and the name
 * picks a registered builder or a JSON description that fills a new Scene. Both loading calls end
 * in the load() helper; the asynchronous one queues a SceneLoad that later advanceLoads calls
 * carry out. ManagerState holds the builders, the list, the queue and the active scene, while
 * SceneGraph owns the scenes. Root objects join the active scene, so load() switches it before
 * building.
 */
#include "engine/core/Scene.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/SceneGraph.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/storage/DataFolders.h"

namespace engine {
namespace {

struct ManagerState {
    std::map<std::string, SceneManager::Builder> builders;
    std::vector<std::string> buildList;
    // Tells an empty list from one not read yet.
    bool buildListRead = false;
    Scene* active = nullptr;
    std::vector<std::shared_ptr<SceneLoad>> loads;
};

ManagerState& managerState() {
    // Never destroyed: objects may still be torn down while the process exits.
    static ManagerState& s = *new ManagerState;
    return s;
}

void readBuildList() {
    auto& s = managerState();
    // Set before reading, so a missing or malformed file leaves the list empty and is not tried
    // again.
    s.buildListRead = true;
    const std::string path = DataFolders::join(DataFolders::shipped(), "Scenes/build.json");
    std::ifstream in(path);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (!parsed.is_array()) {
        Log::error("The scene build list is not a JSON array: " + path);
        return;
    }
    // Build indices count the strings alone: ["A", 3, "B"] gives A index 0 and B index 1.
    for (auto& name : parsed)
        if (name.is_string()) s.buildList.push_back(name.get<std::string>());
}

void buildContent(Scene& scene) {
    auto& s = managerState();
    // A builder registered in code wins over a JSON file of the same name.
    if (auto it = s.builders.find(scene.name()); it != s.builders.end()) {
        it->second(scene);
        return;
    }
    auto description = Templates::load("Scenes/" + scene.name());
    if (!description) return;
    if (!description->contains("objects") || !(*description)["objects"].is_array()) {
        Log::error("Scene " + scene.name() + " has no \"objects\" array");
        return;
    }
    for (const auto& object : (*description)["objects"]) Templates::build(object, nullptr);
}

Scene* load(int buildIndex, LoadMode mode) {
    const auto& list = SceneManager::buildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
        Log::error("No scene with build index " + std::to_string(buildIndex));
        return nullptr;
    }
    // removeScene marks objects and clears the loaded flag without touching the scene vector, so
    // this loop stays valid. The old objects live on beside the new ones until flushDestroyed.
    if (mode == LoadMode::Single)
        for (auto& scene : SceneGraph::scenes())
            if (scene.get() != SceneGraph::keptScene() && scene->isLoaded()) SceneGraph::removeScene(scene.get());
    Scene* scene = SceneGraph::newScene(buildIndex, list[buildIndex]);
    Scene* previous = managerState().active;
    managerState().active = scene;  // the scene's own objects are created into it
    buildContent(*scene);
    // With A active, an additive load of B makes B active while it is built, then A again. If A
    // was unloaded meanwhile, B stays active.
    if (mode == LoadMode::Additive && previous && previous->isLoaded()) managerState().active = previous;
    return scene;
}

}  // namespace

Scene* SceneManager::loadScene(int buildIndex, LoadMode mode) { return load(buildIndex, mode); }

std::shared_ptr<SceneLoad> SceneManager::loadSceneAsync(int buildIndex, LoadMode mode) {
    auto op = std::make_shared<SceneLoad>();
    op->_buildIndex = buildIndex;
    op->_mode = mode;
    managerState().loads.push_back(op);
    return op;
}

void SceneManager::advanceLoads() {
    // Reading and building happen on later frames, so a caller always sees a load in progress
    // at least once before it is done.
    auto loads = managerState().loads;
    // Walks a copy, because a builder or creation hook run by load() may queue another load. A new
    // entry waits for the next call. The first call sets 0.5, the second builds and sets 1; an
    // index out of range also ends as done.
    for (auto& op : loads) {
        ++op->_framesWaited;
        if (op->_framesWaited == 1) {
            op->_progress = 0.5f;
        } else {
            load(op->_buildIndex, op->_mode);
            op->_progress = 1.0f;
            op->_done = true;
        }
    }
    std::erase_if(managerState().loads, [](auto& op) { return op->_done; });
}

void SceneManager::unloadScene(Scene* scene) {
    if (!scene) return;
    SceneGraph::removeScene(scene);
    // flushDestroyed will free the scene, so the pointer must not outlive it here.
    if (managerState().active == scene) managerState().active = nullptr;
}

Scene* SceneManager::activeScene() {
    auto& s = managerState();
    if (s.active && s.active->isLoaded()) return s.active;
    for (auto& scene : SceneGraph::scenes())
        if (scene.get() != SceneGraph::keptScene() && scene->isLoaded()) return s.active = scene.get();
    // Objects made before any scene load live in an untitled scene.
    return s.active = SceneGraph::newScene(-1, "Untitled");
}

void SceneManager::activeScene(Scene* scene) { managerState().active = scene; }

std::vector<Scene*> SceneManager::loadedScenes() {
    std::vector<Scene*> out;
    for (auto& scene : SceneGraph::scenes())
        if (scene.get() != SceneGraph::keptScene() && scene->isLoaded()) out.push_back(scene.get());
    return out;
}

// When a scene is loaded twice, the one loaded first is returned.
Scene* SceneManager::sceneByBuildIndex(int buildIndex) {
    for (Scene* scene : loadedScenes())
        if (scene->buildIndex() == buildIndex) return scene;
    return nullptr;
}

void SceneManager::registerBuilder(const std::string& sceneName, Builder builder) {
    managerState().builders[sceneName] = std::move(builder);
}

const std::vector<std::string>& SceneManager::buildList() {
    if (!managerState().buildListRead) readBuildList();
    return managerState().buildList;
}

void SceneManager::buildList(std::vector<std::string> names) {
    managerState().buildList = std::move(names);
    // readBuildList appends, so without the flag a later read would add the file's names after
    // these.
    managerState().buildListRead = true;
}

}  // namespace engine
