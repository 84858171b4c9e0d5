#pragma once
// Scenes and scene loading by build index. The build list is resources/Scenes/build.json (an
// array of scene names); scene "Name" is built from resources/Scenes/Name.json ({"objects": [...]},
// each object in template form) or from a builder registered in code under that name.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Transform;

class Scene {
public:
    Scene(int buildIndex, std::string name) : _buildIndex(buildIndex), _name(std::move(name)) {}
    int buildIndex() const { return _buildIndex; }
    const std::string& name() const { return _name; }
    const std::vector<Transform*>& roots() const { return _roots; }
    bool isLoaded() const { return _loaded; }

private:
    friend class SceneGraph;
    friend class SceneObject;
    int _buildIndex;
    std::string _name;
    std::vector<Transform*> _roots;
    bool _loaded = true;
};

enum class LoadMode { Single, Additive };

// An asynchronous load: progress goes from 0 towards 1 and it is done on a later frame.
class SceneLoad {
public:
    float progress() const { return _progress; }
    bool isDone() const { return _done; }
    int buildIndex() const { return _buildIndex; }

private:
    friend class SceneManager;
    int _buildIndex = -1;
    LoadMode _mode = LoadMode::Single;
    int _framesWaited = 0;
    float _progress = 0;
    bool _done = false;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    // Builds the scene now. A single load first destroys every object not kept across loads.
    static Scene* loadScene(int buildIndex, LoadMode mode = LoadMode::Single);
    static std::shared_ptr<SceneLoad> loadSceneAsync(int buildIndex, LoadMode mode = LoadMode::Single);
    static void unloadScene(Scene* scene);

    // The scene new root objects join.
    static Scene* activeScene();
    static void activeScene(Scene* scene);
    static std::vector<Scene*> loadedScenes();
    static Scene* sceneByBuildIndex(int buildIndex);

    static void registerBuilder(const std::string& sceneName, Builder builder);
    // The build list; read from resources on first use unless set.
    static const std::vector<std::string>& buildList();
    static void buildList(std::vector<std::string> names);

    // Frame loop only: advances asynchronous loads.
    static void advanceLoads();
};

}  // namespace engine
