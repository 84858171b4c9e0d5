#pragma once
// Pools per type under one root object. Every type is registered with addCache before it is
// requested; a request for a type never registered is logged and gives none.
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "qz/pooling/Cache.h"
#include "qz/pooling/CacheType.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace QZ::Pooling {

class CacheManager {
public:
    CacheManager();
    ~CacheManager();
    CacheManager(const CacheManager&) = delete;
    CacheManager& operator=(const CacheManager&) = delete;

    // Registers a pool for the type; a type already registered keeps its pool (logged).
    void addCache(CacheType pType, int pCacheSize, int pCacheInit, int pResizeStep);
    template <class T> void addCache(int pCacheSize, int pCacheInit, int pResizeStep) {
        addCache(CacheType::of<T>(), pCacheSize, pCacheInit, pResizeStep);
    }

    template <class T> std::shared_ptr<T> request() {
        Cache* cache = _find(typeid(T));
        if (cache == nullptr) {
            _logUnregistered(typeid(T));
            return nullptr;
        }
        return cache->template request<T>();
    }

    // Fills every pool in registration order, stopping at the first that fails.
    bool processFill(int pAmt);
    // Disposes every pool, then destroys the root object.
    void dispose();

    Cache* cache(std::type_index pType) const { return _find(pType); }
    engine::SceneObject* root() const { return _cacheRoot; }

private:
    Cache* _find(std::type_index pType) const;
    static void _logUnregistered(const std::type_info& pType);

    std::vector<std::pair<std::type_index, std::unique_ptr<Cache>>> _caches;
    engine::SceneObject* _cacheRoot = nullptr;
    engine::Transform* _cacheTransform = nullptr;
};

}  // namespace QZ::Pooling
