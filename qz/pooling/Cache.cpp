/*
 * Runs one pool's cycle of creating, parking and destroying objects. Each object carries a return
 * function that leads back to returnFunction(), which pushes it and moves its node under the
 * container. fillCache() uses the same path by disposing new objects. After dispose() the
 * container pointer is null, and objects that come back are destroyed instead of parked.
 */
#include "qz/pooling/Cache.h"

#include "engine/core/SceneObject.h"

namespace QZ::Pooling {

Cache::Cache(engine::SceneObject* pRoot, CacheType pType, int pCacheSize, int pCacheInit, int pResizeStep)
    : _cache(pCacheSize, true, pResizeStep),
      _type(std::move(pType)),
      _initFill(pCacheInit),
      _alive(std::make_shared<Cache*>(this)) {
    // Reads _type because pType has already been moved from.
    _cacheContainer = engine::SceneObject::create("Container: " + _type.name, pRoot);
    _cacheTransform = &_cacheContainer->transform();
}

// Expires the weak pointers in the return functions, so objects that outlive the pool do not call
// into it.
Cache::~Cache() { _alive.reset(); }

ICacheable::ReturnFunction Cache::_returnFunctionFor() {
    std::weak_ptr<Cache*> alive = _alive;
    return [alive](ICacheable& pReturn) {
        // Two cases end here: the Cache object itself is gone, or it still exists but was
        // disposed.
        if (auto cache = alive.lock(); cache && (*cache)->_cacheContainer != nullptr) {
            (*cache)->returnFunction(pReturn);
            return;
        }
        // The pool is gone: nothing can park the object, so it ends here.
        engine::Log::info("[Cache](returnFunction) The pool was disposed; the returned object is destroyed.");
        pReturn.destroy();
    };
}

void Cache::_detach(engine::Transform& pNode) { pNode.setParent(nullptr); }

void Cache::returnFunction(ICacheable& pReturn) {
    if (_cacheContainer == nullptr) {
        pReturn.destroy();
        return;
    }
    std::shared_ptr<ICacheable> shared;
    try {
        // Throws when no shared pointer owns the object, and the pool can only store shared
        // owners.
        shared = pReturn.shared_from_this();
    } catch (const std::bad_weak_ptr&) {
        engine::Log::info("[Cache](returnFunction) Only objects held by shared pointers can be parked.");
        return;
    }
    // Disposing twice must not hand the same object to two callers later.
    if (_cache.contains(shared)) {
        engine::Log::info("[Cache](returnFunction) The object is already parked.");
        return;
    }
    _cache.Push(shared);
    if (engine::Transform* node = pReturn.rootTransform()) node->setParent(_cacheTransform);
}

bool Cache::fillCache(int /*pAmt*/) {
    // Tops up rather than adds: with an initial fill of 5 and 2 already parked, it makes 3.
    while (_cache.Length() < _initFill) {
        std::shared_ptr<ICacheable> made = _type.create();
        made->setReturnFunction(_returnFunctionFor());
        const int before = _cache.Length();
        made->dispose();
        // Without growth the loop would never end, so it gives up here.
        if (_cache.Length() <= before) {
            engine::Log::info("[Cache](fillCache) A new " + _type.name + " did not park itself on dispose.");
            return false;
        }
    }
    return true;
}

void Cache::dispose() {
    for (const auto& parked : _cache)
        if (parked) parked->destroy();
    _cache.Clear(true);
    if (_cacheContainer != nullptr) engine::SceneObject::destroy(_cacheContainer);
    _cacheContainer = nullptr;
    _cacheTransform = nullptr;
}

}  // namespace QZ::Pooling
