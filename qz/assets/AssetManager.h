#pragma once
// The one place the app gets scene-object templates and sprites from, by asset path (the paths
// are in qz/assets/Manifest.h). Each asset is looked for in the asset bundles loaded so far, in
// load order, and then in the built-in resources; what is found is cached. Instances of
// templates are handed out by getAsset and can be given back with returnAsset, which parks them
// for reuse. Around that: asynchronous batches of resource loads, bundle loading with a staged
// progress figure, text resources and scene loading by build index.
//
// Static state, created on first use; driven by the controller's per-frame unscaled-time event.
// Everything runs on the main thread and every callback runs inside the per-frame pass.
//
// Asynchronous means "on a later pass": a request is read on the pass after it was made, and a
// bundle's stages load one asset per pass. Reading on the main thread in steps keeps the order of
// completions fixed and leaves nothing shared between threads. A step is one asset: most take
// well under a millisecond, but a full-screen picture (1080 x 1920) takes some 25 ms to decode,
// so a bundle of such pictures is best loaded behind a loading screen.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/ui/Sprite.h"
#include "qz/assets/AssetBundle.h"
#include "qz/assets/AssetCacheSource.h"
#include "qz/assets/AsyncLoadResult.h"
#include "qz/assets/AsyncLoader.h"
#include "qz/assets/BundleRequest.h"
#include "qz/assets/LoadedBundles.h"
#include "qz/utils/SpriteIndex.h"

namespace engine {
class SceneObject;
}

namespace QZ {

namespace Utils {
class AssetCacheTag;
}

class AssetManager {
public:
    AssetManager() = delete;

    // The loaded bundles, by id (the bundle path given to the load call), in load order.
    static const LoadedBundles& bundles();
    static void bundles(LoadedBundles pBundles);

    // Templates and instances.
    // An active instance of the template named pAsset, recycled from its pool when one is parked
    // (put back at the template's local placement) or newly built; nullptr when no template of
    // that name exists. pClearTransform zeroes its local position and rotation.
    static engine::SceneObject* getAsset(std::string_view pAsset, bool pClearTransform = false);
    // Parks an instance made by getAsset for reuse; destroys any other object.
    static void returnAsset(engine::SceneObject* pObject, bool pLog = false);
    // Forgets the template and destroys the parked instances of that name.
    static void unloadAsset(std::string_view pAsset);
    // Destroys every parked instance; the templates stay cached.
    static void destroyAssetCache();
    // Loads the template from the built-in resources in the batch, unless the name is cached.
    static void loadTemplateAsync(const std::shared_ptr<Utils::Assets::AsyncLoadResult>& result,
                                  std::string_view pAsset);

    // Sprites.
    // The sprite at the entry's index among those found at its path; nullptr for the empty entry,
    // a path found nowhere (looked for again next time) or an index past the sprites found.
    static std::shared_ptr<engine::Sprite> getSprite(const Manifest::Data::SpriteIndex& pSprite);
    // Loads the built-in sprites at the entry's path in the batch, unless the path is cached.
    static void loadSpriteAsync(const std::shared_ptr<Utils::Assets::AsyncLoadResult>& result,
                                const Manifest::Data::SpriteIndex& pSprite);

    // Batches.
    // A new, empty batch, updated every pass until it completes; complete runs then.
    static std::shared_ptr<Utils::Assets::AsyncLoadResult> startAsync(std::function<void()> complete);

    // Bundles: files below the shipped data folder + "/bundles/".
    // Starts the staged load of a bundle; pCallback runs once it is loaded and registered (at once,
    // with nullptr returned, when there is no such file).
    static std::shared_ptr<BundleRequest> loadAssetBundle(std::function<void()> pCallback, const std::string& pPath);
    // Loads a bundle now and registers it; nullptr when the file is missing or unreadable.
    static std::shared_ptr<AssetBundle> loadBundleImmediate(const std::string& pPath);
    // Unloads a registered bundle; with pUnloadAllObjects also its loaded assets and the templates
    // cached from it.
    static void unloadAssetBundle(const std::string& pPath, bool pUnloadAllObjects);
    static std::string bundleFile(const std::string& pPath);

    // Scenes, by build index.
    static void loadScene(const std::function<void()>& pComplete, int pSceneIndex, engine::LoadMode pLoadSceneMode);
    static std::shared_ptr<Utils::Assets::AsyncLoader> loadSceneAsync(std::function<void()> pComplete, int pSceneIndex,
                                                                      engine::LoadMode pLoadSceneMode);
    // nullptr (after calling back at once) when no scene of that index is loaded.
    static std::shared_ptr<Utils::Assets::AsyncLoader> unloadSceneAsync(std::function<void()> pComplete,
                                                                        int pSceneIndex);
    static bool isSceneLoaded(int pSceneIndex);
    static void setSceneActive(int pSceneIndex);

    // Text resources.
    // "" (and a log line) when there is no text resource at pId.
    static std::string loadResourceText(const std::string& pId);
    static std::vector<std::string> loadResourceTextFolder(const std::string& pPath);

    // What is cached (for those who inspect the manager).
    static const AssetCacheSource* cachedSource(std::string_view pAsset);
    static int parkedCount(std::string_view pAsset);

    // The per-frame pass.
    static void _update(float dt);

private:
    friend class Utils::AssetCacheTag;
    static void _forgetParked(engine::SceneObject* pObject, const std::string& pId);
};

}  // namespace QZ
