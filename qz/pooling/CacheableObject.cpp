/*
 * Ties a pooled object to its scene object, with dispose() handing it back and destroy() ending
 * it.
 */
#include "qz/pooling/CacheableObject.h"

#include "engine/core/SceneObject.h"

namespace QZ::Pooling {

CacheableObject::CacheableObject(std::string pName) : _sceneObject(engine::SceneObject::create(std::move(pName))) {}

CacheableObject::~CacheableObject() = default;

void CacheableObject::dispose() {
    // Without a return function, dispose does nothing.
    if (_returnFunction) _returnFunction(*this);
}

void CacheableObject::destroy() {
    if (_sceneObject != nullptr) engine::SceneObject::destroy(_sceneObject);
    // Makes a repeated destroy harmless.
    _sceneObject = nullptr;
}

engine::Transform* CacheableObject::rootTransform() const {
    return _sceneObject == nullptr ? nullptr : &_sceneObject->transform();
}

}  // namespace QZ::Pooling
