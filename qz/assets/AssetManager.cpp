/*
 * Hands out instances of named templates and sprites, and drives the loading of bundles and
 * scenes. A name is looked up in the caches first, then in the loaded bundles and the built-in
 * resources. Instances given back are parked, inactive, below a hidden object and reused by the
 * next request for the same name. All of this lives in one shared state, created on first use,
 * which also subscribes the per-frame update. That update advances the asynchronous work, puts
 * finished bundles in the search list and drops requests that are done.
 */
#include "qz/assets/AssetManager.h"

#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/storage/DataFolders.h"
#include "qz/assets/AssetCacheTag.h"
#include "qz/assets/AssetPaths.h"
#include "qz/assets/BuiltinResources.h"
#include "qz/assets/ResourceRequest.h"
#include "qz/assets/SceneOperations.h"
#include "qz/assets/SpriteAtlas.h"
#include "qz/utils/FrameEvents.h"
#include "qz/utils/ManagedArray.h"

namespace QZ {
namespace {

using Utils::Assets::AsyncLoader;
using Utils::Assets::AsyncLoadResult;
using Utils::Assets::BuiltinResources;
using Utils::Assets::RequestProcess;
using SpriteList = std::vector<std::shared_ptr<engine::Sprite>>;

// Sits on the parking object and tells the manager when it goes (the object is kept across scene
// loads, but whoever tears the scene graph down may still destroy it).
class StorageMarker : public engine::Component {
protected:
    // Defined further down, because it needs assetState(), which in turn needs this class for the
    // parking object.
    void onDestroy() override;
};

// Everything the static methods of the manager share. Sources and pools are keyed by asset name,
// sprites by path. The pools hold plain pointers, so a destroyed instance has to be taken out of
// them; AssetCacheTag reports it. The three request lists keep running work alive until _update
// drops it.
struct AssetState {
    LoadedBundles bundles;
    std::map<std::string, AssetCacheSource, std::less<>> cacheSource;
    std::map<std::string, Utils::ManagedArray<engine::SceneObject*>, std::less<>> cacheAsset;
    std::map<std::string, SpriteList, std::less<>> cacheSprite;
    std::vector<std::shared_ptr<AsyncLoadResult>> loaderAsync;
    std::vector<std::shared_ptr<AsyncLoader>> loaderScene;
    std::vector<std::shared_ptr<BundleRequest>> bundleRequests;
    engine::SceneObject* storageTransform = nullptr;
};

// Must not call assetState() or storage(): it runs while the static in assetState() is still being
// initialized, and entering that initialization again is undefined behaviour.
engine::SceneObject* createStorage() {
    engine::SceneObject* storage = engine::SceneObject::create("AssetManagerCache");
    storage->addComponent<StorageMarker>();
    engine::SceneObject::keepAcrossLoads(storage);
    return storage;
}

AssetState& assetState() {
    // Never destroyed: instances may still be torn down, and tell the manager, while the process
    // exits.
    static AssetState& s = []() -> AssetState& {
        auto& created = *new AssetState;
        created.storageTransform = createStorage();
        // Subscribed inside the one-time initialization, so the update is hooked up once, at the
        // first use of the manager.
        FrameEvents::eventUpdateUnscaledTime.subscribe(&AssetManager::_update);
        return created;
    }();
    return s;
}

// The parking object, made again if someone destroyed it.
engine::SceneObject* storage() {
    auto& s = assetState();
    if (s.storageTransform == nullptr) s.storageTransform = createStorage();
    return s.storageTransform;
}

void StorageMarker::onDestroy() {
    // Compares first, so that a marker on an older parking object cannot clear the pointer to its
    // replacement. With the pointer cleared, storage() builds a new object on the next return.
    if (assetState().storageTransform == &sceneObject()) assetState().storageTransform = nullptr;
}

// Turns "ui/Panel" into "assets/bundledassets/ui/Panel"; the callers add the ending of the asset
// kind they look for.
std::string bundledName(std::string_view pPath) { return std::string(AssetBundle::assetFolder) + std::string(pPath); }

// Template search order: the bundles in load order, then the built-in resources.
std::optional<AssetCacheSource> loadAssetSource(std::string_view pAsset) {
    const std::string entry = bundledName(pAsset) + std::string(engine::Templates::fileExtension);
    // The id of the bundle is stored with the template, so that unloadAssetBundle can later find
    // the names that came from it.
    for (const auto& [id, bundle] : assetState().bundles)
        if (auto asset = bundle->loadTemplate(entry)) return AssetCacheSource(std::move(asset), id);
    if (auto asset = BuiltinResources::loadTemplate(std::string(pAsset))) return AssetCacheSource(std::move(asset), "");
    engine::Log::info("UNABLE TO LOAD ASSET ");
    return std::nullopt;
}

// Sprite search order: atlases in the bundles, sprites in the bundles, the built-in atlas, the
// built-in sprites; the first that yields any sprite wins.
SpriteList loadSprite(const std::string& pPath) {
    const std::string entry = bundledName(pPath);
    // Atlases and single sprites are searched in two separate passes, so an atlas in the last
    // bundle still beats a sprite of the same path in the first. An atlas without sprites is
    // passed over.
    for (const auto& [id, bundle] : assetState().bundles)
        if (auto atlas = bundle->loadSpriteAtlas(entry + std::string(SpriteAtlas::fileExtension));
            atlas && atlas->spriteCount() > 0)
            return atlas->getSprites();
    for (const auto& [id, bundle] : assetState().bundles)
        if (auto sprites = bundle->loadSprites(entry); !sprites.empty()) return sprites;
    if (auto atlas = BuiltinResources::loadSpriteAtlas(pPath); atlas && atlas->spriteCount() > 0)
        return atlas->getSprites();
    return BuiltinResources::loadSprites(pPath);
}

// Each instance leaves the pool before it is destroyed, so its tag finds nothing left to remove
// when it reports the destruction. The pool ends up empty but stays in the map; erasing it is up
// to the caller.
void destroyPool(Utils::ManagedArray<engine::SceneObject*>& pPool) {
    while (auto parked = pPool.Pop())
        if (*parked != nullptr) engine::SceneObject::destroy(*parked);
}

bool fileExists(const std::string& pFile) {
    // With an error code the check does not throw; a path that cannot be examined simply counts as
    // no file.
    std::error_code ec;
    return std::filesystem::is_regular_file(pFile, ec);
}

}  // namespace

const LoadedBundles& AssetManager::bundles() { return assetState().bundles; }
// Replaces the search list only. Templates, instances and sprites already cached stay and keep
// being served.
void AssetManager::bundles(LoadedBundles pBundles) { assetState().bundles = std::move(pBundles); }

// Works in two stages: find the template, then take a parked instance or make a new one. Returns
// nullptr when there is no template or it cannot be instantiated. The caller holds the instance
// until it passes it to returnAsset.
engine::SceneObject* AssetManager::getAsset(std::string_view pAsset, bool pClearTransform) {
    auto& s = assetState();
    auto source = s.cacheSource.find(pAsset);
    if (source == s.cacheSource.end()) {
        auto found = loadAssetSource(pAsset);
        // A failed search leaves no entry, so the name is searched for again next time, for
        // instance after another bundle was loaded.
        if (!found) return nullptr;
        source = s.cacheSource.emplace(std::string(pAsset), std::move(*found)).first;
    }
    const auto& asset = source->second.asset();
    // An asynchronous load that found nothing leaves an entry without a template; it ends the call
    // here with no new search.
    if (!asset) return nullptr;

    engine::SceneObject* instance = nullptr;
    if (auto pool = s.cacheAsset.find(pAsset); pool != s.cacheAsset.end()) {
        // An instance destroyed this frame (its object goes at the frame's end) is not handed out.
        while (auto parked = pool->second.Pop()) {
            if (*parked == nullptr || (*parked)->isDestroyed()) continue;
            instance = *parked;
            engine::Transform& t = instance->transform();
            // The last user may have moved, turned or scaled the instance, so it gets the values
            // of the template back, as a new one would have.
            t.localPosition(asset->localPosition());
            t.localRotation(asset->localRotation());
            t.localScale(asset->localScale());
            break;
        }
    }
    if (instance == nullptr) {
        instance = asset->instantiate();
        if (instance == nullptr) return nullptr;
        // New instances alone need the tag; parked ones still carry it. Its id decides which pool
        // the instance goes to when it is returned.
        instance->addComponent<Utils::AssetCacheTag>()->id = std::string(pAsset);
    }
    // Sets position and rotation to zero and identity, for new and reused instances alike; the
    // scale of the template is kept.
    if (pClearTransform) {
        instance->transform().localPosition(glm::vec3(0));
        instance->transform().localRotation(glm::quat(1, 0, 0, 0));
    }
    // Comes last, so that a parked instance already has its final transform when it becomes active
    // again.
    instance->setActive(true);
    return instance;
}

// Takes back an instance made by getAsset. An object without the tag has no pool to go to and is
// destroyed instead, so the caller must not use it afterwards.
void AssetManager::returnAsset(engine::SceneObject* pObject, bool pLog) {
    if (pObject == nullptr || pObject->isDestroyed()) return;
    auto* tag = pObject->getComponent<Utils::AssetCacheTag>();
    if (tag == nullptr) {
        if (pLog) engine::Log::info("Destroying non-tracked object");
        engine::SceneObject::destroy(pObject);
        return;
    }
    // Creates the pool at the first return of a name; until then getAsset finds none and makes new
    // instances.
    auto& pool = assetState().cacheAsset[tag->id];
    // Giving the same instance back twice must not park it twice: it would then be handed to two
    // callers at once.
    pool.PushWithoutDuplicate(pObject);
    pObject->transform().setParent(&storage()->transform(), false);
    if (pLog) engine::Log::info("Returning tracked object");
    pObject->setActive(false);
}

// Forgets the template and destroys the parked instances. Instances in use are left alone; when
// one is returned later, a new pool is started for it.
void AssetManager::unloadAsset(std::string_view pAsset) {
    auto& s = assetState();
    if (auto source = s.cacheSource.find(pAsset); source != s.cacheSource.end()) s.cacheSource.erase(source);
    if (auto pool = s.cacheAsset.find(pAsset); pool != s.cacheAsset.end()) {
        destroyPool(pool->second);
        s.cacheAsset.erase(pool);
    }
}

// Destroys the parked instances but keeps the templates, so the next getAsset makes a new instance
// without searching.
void AssetManager::destroyAssetCache() {
    auto& s = assetState();
    for (auto& [name, pool] : s.cacheAsset) destroyPool(pool);
    s.cacheAsset.clear();
}

// Called for each tagged instance that is destroyed, parked or not. One that is in use, or whose
// pool is gone, is not found, and nothing happens.
void AssetManager::_forgetParked(engine::SceneObject* pObject, const std::string& pId) {
    auto& s = assetState();
    auto pool = s.cacheAsset.find(pId);
    if (pool == s.cacheAsset.end()) return;
    if (const int at = pool->second.indexOf(pObject); at >= 0) pool->second.Splice(at);
}

// Does nothing for a name that already has an entry, even one without a template.
void AssetManager::loadTemplateAsync(const std::shared_ptr<AsyncLoadResult>& result, std::string_view pAsset) {
    if (!result || assetState().cacheSource.count(pAsset) > 0) return;
    // The callback runs later, when the characters behind pAsset may be gone, so it captures its
    // own copy of the name.
    std::string name(pAsset);
    result->addRequest(name, [name](const RequestProcess& pDone) {
        // A second load of the same name may finish after the first: the first entry stays.
        assetState().cacheSource.emplace(name, AssetCacheSource(pDone.request.templateAsset(), ""));
    });
}

// Caches the whole list for a path and picks the sprite from it, so other indexes of the same path
// need no search. With three sprites, 0 to 2 are valid, while -1 and 3 give nullptr.
std::shared_ptr<engine::Sprite> AssetManager::getSprite(const Manifest::Data::SpriteIndex& pSprite) {
    if (pSprite.path.empty()) return nullptr;
    auto& s = assetState();
    auto cached = s.cacheSprite.find(pSprite.path);
    if (cached == s.cacheSprite.end()) {
        auto sprites = loadSprite(pSprite.path);
        // An empty result is not stored, so a path that is missing now can still be found later.
        if (sprites.empty()) return nullptr;
        cached = s.cacheSprite.emplace(pSprite.path, std::move(sprites)).first;
    }
    // An array cached by an asynchronous load may be shorter than the index (or empty).
    if (pSprite.index < 0 || static_cast<size_t>(pSprite.index) >= cached->second.size()) return nullptr;
    return cached->second[static_cast<size_t>(pSprite.index)];
}

void AssetManager::loadSpriteAsync(const std::shared_ptr<AsyncLoadResult>& result,
                                   const Manifest::Data::SpriteIndex& pSprite) {
    if (!result || pSprite.path.empty() || assetState().cacheSprite.count(pSprite.path) > 0) return;
    std::string path = pSprite.path;
    // The list is stored even when it is empty, and emplace keeps a list that getSprite has cached
    // in the meantime.
    result->addRequest(
        path, [path](const RequestProcess& pDone) { assetState().cacheSprite.emplace(path, pDone.request.sprites()); });
}

std::shared_ptr<AsyncLoadResult> AssetManager::startAsync(std::function<void()> complete) {
    auto batch = std::make_shared<AsyncLoadResult>(std::move(complete));
    // The manager shares ownership of the batch and updates it each frame, so the caller may drop
    // its pointer before the batch is complete.
    assetState().loaderAsync.push_back(batch);
    return batch;
}

// Joins the path as given. Callers check it with staysInside before they touch the file.
std::string AssetManager::bundleFile(const std::string& pPath) {
    return engine::DataFolders::join(engine::DataFolders::shipped(), "bundles/" + pPath);
}

// With no file to load, the callback runs before this returns, and the result is nullptr.
// Otherwise the request is only queued here, and _update carries it to its end.
std::shared_ptr<BundleRequest> AssetManager::loadAssetBundle(std::function<void()> pCallback,
                                                             const std::string& pPath) {
    auto& s = assetState();
    if (!Utils::Assets::staysInside(pPath) || !fileExists(bundleFile(pPath))) {
        engine::Log::info("[AssetManager](loadAssetBundle) No bundle to load at \"" + pPath + "\"");
        if (pCallback) pCallback();
        return nullptr;
    }
    auto request = std::make_shared<BundleRequest>(pPath, bundleFile(pPath), std::move(pCallback));
    s.bundleRequests.push_back(request);
    return request;
}

std::shared_ptr<AssetBundle> AssetManager::loadBundleImmediate(const std::string& pPath) {
    auto& s = assetState();
    // A bundle already loaded at this path is handed back as it is, and the file is not opened a
    // second time.
    if (auto loaded = s.bundles.find(pPath)) return loaded;
    if (!Utils::Assets::staysInside(pPath) || !fileExists(bundleFile(pPath))) return nullptr;
    auto bundle = AssetBundle::loadFromFile(bundleFile(pPath), pPath);
    if (bundle) s.bundles.add(pPath, bundle);
    return bundle;
}

// Without pUnloadAllObjects, templates and parked instances from the bundle stay cached, and
// getAsset goes on serving them.
void AssetManager::unloadAssetBundle(const std::string& pPath, bool pUnloadAllObjects) {
    auto& s = assetState();
    if (auto bundle = s.bundles.remove(pPath)) bundle->unload(pUnloadAllObjects);
    if (!pUnloadAllObjects) return;
    // The names are collected first, because unloadAsset erases from cacheSource, which would
    // invalidate the iterator of the loop over it.
    std::vector<std::string> fromBundle;
    for (const auto& [name, source] : s.cacheSource)
        if (source.bundleId() == pPath) fromBundle.push_back(name);
    for (const auto& name : fromBundle) unloadAsset(name);
}

void AssetManager::loadScene(const std::function<void()>& pComplete, int pSceneIndex, engine::LoadMode pLoadSceneMode) {
    // Makes sure the parking object and the update subscription exist before the scene is loaded.
    assetState();
    engine::SceneManager::loadScene(pSceneIndex, pLoadSceneMode);
    if (pComplete) pComplete();
}

std::shared_ptr<AsyncLoader> AssetManager::loadSceneAsync(std::function<void()> pComplete, int pSceneIndex,
                                                          engine::LoadMode pLoadSceneMode) {
    auto operation = std::make_shared<Utils::Assets::SceneLoadOperation>(
        engine::SceneManager::loadSceneAsync(pSceneIndex, pLoadSceneMode));
    auto loader = std::make_shared<AsyncLoader>(std::move(pComplete), std::move(operation));
    // The list keeps the loader alive and updated until it sets doDelete, even if the caller drops
    // the returned pointer.
    assetState().loaderScene.push_back(loader);
    return loader;
}

// For a scene that is not loaded the callback still runs, before this returns, so code waiting for
// it goes on.
std::shared_ptr<AsyncLoader> AssetManager::unloadSceneAsync(std::function<void()> pComplete, int pSceneIndex) {
    if (!isSceneLoaded(pSceneIndex)) {
        engine::Log::info("[QZAssetManager](unloadSceneAsync) Cannot unload scene #" + std::to_string(pSceneIndex) +
                          " because it's not loaded.");
        if (pComplete) pComplete();
        return nullptr;
    }
    auto loader = std::make_shared<AsyncLoader>(std::move(pComplete),
                                                std::make_shared<Utils::Assets::SceneUnloadOperation>(pSceneIndex));
    assetState().loaderScene.push_back(loader);
    return loader;
}

bool AssetManager::isSceneLoaded(int pSceneIndex) {
    return engine::SceneManager::sceneByBuildIndex(pSceneIndex) != nullptr;
}

void AssetManager::setSceneActive(int pSceneIndex) {
    if (engine::Scene* scene = engine::SceneManager::sceneByBuildIndex(pSceneIndex)) {
        engine::SceneManager::activeScene(scene);
        return;
    }
    engine::Log::info("[QZAssetManager] Cannot set scene #" + std::to_string(pSceneIndex) +
                      " active because it's not loaded.");
}

// A missing file gives an empty string, which the caller cannot tell from an empty file; only the
// log line shows the difference.
std::string AssetManager::loadResourceText(const std::string& pId) {
    if (auto text = BuiltinResources::loadText(pId)) return std::move(*text);
    engine::Log::info("[QZAssetManager](getText) No text file named '" + pId + "' in resources folder!");
    return "";
}

std::vector<std::string> AssetManager::loadResourceTextFolder(const std::string& pPath) {
    return BuiltinResources::loadTextFolder(pPath);
}

// Looks without loading. The pointer leads into the map and is valid until the entry is erased, by
// unloadAsset for example. The entry it leads to may hold no template.
const AssetCacheSource* AssetManager::cachedSource(std::string_view pAsset) {
    auto& s = assetState();
    auto it = s.cacheSource.find(pAsset);
    return it == s.cacheSource.end() ? nullptr : &it->second;
}

int AssetManager::parkedCount(std::string_view pAsset) {
    auto& s = assetState();
    auto it = s.cacheAsset.find(pAsset);
    return it == s.cacheAsset.end() ? 0 : it->second.Length();
}

void AssetManager::_update(float) {
    auto& s = assetState();
    // Runs ahead of the batches, so that progress made here can be picked up by their update in
    // the same pass.
    Utils::Assets::ResourceRequest::advancePending();

    // Each list is walked from its end, so entries can go while walking; entries added by a
    // callback join the end and are seen on the next pass.
    for (size_t i = s.loaderAsync.size(); i-- > 0;) {
        // The copied pointer keeps the batch alive during update(), even if a callback removes it
        // from the list.
        auto batch = s.loaderAsync[i];
        batch->update();
        // A callback may have changed the list, so the place is checked again before erasing:
        // index i has to exist still and hold this same batch. If it does not, the entry is left
        // for a later pass.
        if (batch->isComplete() && i < s.loaderAsync.size() && s.loaderAsync[i] == batch)
            s.loaderAsync.erase(s.loaderAsync.begin() + static_cast<std::ptrdiff_t>(i));
    }

    for (size_t i = s.loaderScene.size(); i-- > 0;) {
        auto loader = s.loaderScene[i];
        loader->update();
        if (loader->doDelete && i < s.loaderScene.size() && s.loaderScene[i] == loader)
            s.loaderScene.erase(s.loaderScene.begin() + static_cast<std::ptrdiff_t>(i));
    }

    for (size_t i = s.bundleRequests.size(); i-- > 0;) {
        auto request = s.bundleRequests[i];
        request->update();
        if (!request->isDone()) continue;
        // If another bundle took the path while this one was loading, for example through
        // loadBundleImmediate, that one is kept and the new one is not added.
        if (auto bundle = request->bundle(); bundle && !s.bundles.add(request->id(), bundle))
            engine::Log::info("[AssetManager](loadAssetBundle) A bundle is already loaded at \"" + request->id() +
                              "\"; it stays in use");
        if (i < s.bundleRequests.size() && s.bundleRequests[i] == request)
            s.bundleRequests.erase(s.bundleRequests.begin() + static_cast<std::ptrdiff_t>(i));
        // Called last, with the bundle already in the search list and the request out of its own,
        // so that code run from here can load assets from the bundle at once.
        request->complete();
    }
}

}  // namespace QZ

// The id must still be the name the instance was parked under; with another one, the pool would
// keep a pointer to a destroyed object.
void QZ::Utils::AssetCacheTag::onDestroy() { AssetManager::_forgetParked(&sceneObject(), id); }
