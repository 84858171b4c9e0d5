/*
 * Keeps a list of pools, one per type, and passes fill and dispose on to them. The root object
 * exists from construction until dispose(), and its null pointer afterwards makes addCache()
 * refuse new pools.
 */
#include "qz/pooling/CacheManager.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace QZ::Pooling {

CacheManager::CacheManager() {
    _cacheRoot = engine::SceneObject::create("CacheManager");
    _cacheTransform = &_cacheRoot->transform();
}

CacheManager::~CacheManager() = default;

void CacheManager::addCache(CacheType pType, int pCacheSize, int pCacheInit, int pResizeStep) {
    if (_cacheRoot == nullptr) {
        engine::Log::info("[CacheManager](addCache) The manager was disposed.");
        return;
    }
    if (_find(pType.type) != nullptr) {
        engine::Log::info("[CacheManager](addCache) A cache for " + pType.name + " already exists.");
        return;
    }
    // Copied first because pType is moved in the call below, where the order of argument
    // evaluation is not fixed.
    const std::type_index key = pType.type;
    _caches.emplace_back(key,
                         std::make_unique<Cache>(_cacheRoot, std::move(pType), pCacheSize, pCacheInit, pResizeStep));
}

// Linear search in registration order. The pools sit behind unique pointers, so a returned address
// stays valid when the vector grows, until dispose() clears it.
Cache* CacheManager::_find(std::type_index pType) const {
    for (const auto& [type, cache] : _caches)
        if (type == pType) return cache.get();
    return nullptr;
}

void CacheManager::_logUnregistered(const std::type_info& pType) {
    engine::Log::error("[CacheManager](request) No cache registered for " + Utils::AnyRef::readableTypeName(pType));
}

bool CacheManager::processFill(int pAmt) {
    for (const auto& entry : _caches)
        if (!entry.second->fillCache(pAmt)) return false;
    return true;
}

void CacheManager::dispose() {
    // Pools go before the root, since their containers were created with it as parent.
    for (const auto& entry : _caches) entry.second->dispose();
    _caches.clear();
    if (_cacheRoot != nullptr) engine::SceneObject::destroy(_cacheRoot);
    _cacheRoot = nullptr;
    _cacheTransform = nullptr;
}

}  // namespace QZ::Pooling
