#pragma once
// One pool: parked objects of one type under a container object, handed out last in, first out.
// An object in use belongs to its caller; when it disposes itself it comes back here.
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "qz/pooling/CacheType.h"
#include "qz/pooling/ICacheable.h"
#include "qz/utils/ManagedArray.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace QZ::Pooling {

class Cache {
public:
    Cache(engine::SceneObject* pRoot, CacheType pType, int pCacheSize, int pCacheInit, int pResizeStep);
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // A parked object (taken out from under the container), or a new one when the pool is empty.
    // None when the object on top of the pool is not a T (it stays parked).
    template <class T> std::shared_ptr<T> request() {
        if (_cache.Length() == 0) {
            auto made = std::make_shared<T>();
            made->setReturnFunction(_returnFunctionFor());
            return made;
        }
        auto top = _cache.Last().value_or(nullptr);
        auto typed = std::dynamic_pointer_cast<T>(top);
        if (!typed) {
            engine::Log::info("[Cache](request) The pool of " + _type.name + " does not hold a " +
                              Utils::AnyRef::readableTypeName(typeid(T)));
            return nullptr;
        }
        _cache.Pop();
        // In use, the object no longer hangs under the container, so disposing the pool leaves it.
        if (engine::Transform* node = typed->rootTransform()) _detach(*node);
        return typed;
    }

    // Parks an object: onto the pool, its node under the container.
    void returnFunction(ICacheable& pReturn);
    // Pre-creates objects until the pool holds its initial fill. pAmt is not used: one call fills
    // the pool completely. False when an object would not park itself on dispose.
    bool fillCache(int pAmt);
    // Destroys every parked object and the container.
    void dispose();

    int parked() const { return _cache.Length(); }
    const CacheType& type() const { return _type; }
    engine::SceneObject* container() const { return _cacheContainer; }

private:
    ICacheable::ReturnFunction _returnFunctionFor();
    static void _detach(engine::Transform& pNode);

    engine::SceneObject* _cacheContainer = nullptr;
    engine::Transform* _cacheTransform = nullptr;
    Utils::ManagedArray<std::shared_ptr<ICacheable>> _cache;
    CacheType _type;
    int _initFill;
    // Objects still in use when the pool goes hold this weakly and know not to come back.
    std::shared_ptr<Cache*> _alive;
};

}  // namespace QZ::Pooling
