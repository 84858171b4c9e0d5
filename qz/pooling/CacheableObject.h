#pragma once
// A ready-made pooled object: a scene object of its own, a return function called on dispose,
// and the scene object destroyed on destroy. Pooled types derive from it and add their state.
#include <string>

#include "qz/pooling/ICacheable.h"

namespace engine {
class SceneObject;
}

namespace QZ::Pooling {

class CacheableObject : public ICacheable {
public:
    explicit CacheableObject(std::string pName = "Cacheable");
    ~CacheableObject() override;

    void dispose() override;
    void destroy() override;
    engine::Transform* rootTransform() const override;
    void setReturnFunction(ReturnFunction pReturnFunction) override { _returnFunction = std::move(pReturnFunction); }

    // Null once destroyed.
    engine::SceneObject* sceneObject() const { return _sceneObject; }

private:
    engine::SceneObject* _sceneObject = nullptr;
    ReturnFunction _returnFunction;
};

}  // namespace QZ::Pooling
