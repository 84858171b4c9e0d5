/*
 * Stores each placement relative to the parent and works out world values on demand by walking up
 * the parent chain. Nothing is cached, so a change to a parent shows in its descendants at the
 * next read. World setters convert through the parent back to local values. A hierarchy edit has
 * to keep two things in step: _parent, and the list that siblings() picks by it, which holds this
 * transform.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneObject.h"

namespace engine {

glm::quat Transform::fromEuler(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;  // Z first, then X, then Y
}

glm::vec3 Transform::toEuler(const glm::quat& q) {
    // Inverse of fromEuler: R = Ry * Rx * Rz.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; R[1][2] (row 1, col 2) = -sin(x)
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    // Within about 0.8 degrees of straight up or down (asin 0.9999 is about 89.2), cos(x) nears 0
    // and so do both arguments of each atan2 below, which makes Y and Z unreliable.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold all turning into Y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        deg[i] = std::fmod(deg[i], 360.0f);
        // Negative angles are moved up a turn, so -30 reads back as 330.
        if (deg[i] < 0) deg[i] += 360.0f;
    }
    return deg;
}

glm::quat Transform::lookRotation(const glm::vec3& forward, const glm::vec3& up) {
    // Without a direction to face the result is the identity, as normalizing a zero vector would
    // give NaN.
    if (glm::length(forward) < 1e-6f) return glm::quat(1, 0, 0, 0);
    const glm::vec3 f = glm::normalize(forward);
    // The order matters: Y cross Z is +X, so r, u and f form a pure rotation, which quat_cast
    // needs.
    glm::vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Looking straight along up: any right vector perpendicular to f will do.
        r = glm::cross(std::abs(f.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    // Worked out again because the given up need not be perpendicular to f.
    const glm::vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

glm::vec3 Transform::localEulerAngles() const { return toEuler(_localRotation); }
void Transform::localEulerAngles(const glm::vec3& degrees) { _localRotation = fromEuler(degrees); }

glm::mat4 Transform::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1), _localPosition);
    m *= glm::mat4_cast(_localRotation);
    // A point is scaled first, then rotated, then moved, since each glm step multiplies on the
    // right.
    return glm::scale(m, _localScale);
}

glm::mat4 Transform::localToWorld() const { return _parent ? _parent->localToWorld() * localMatrix() : localMatrix(); }

glm::mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

glm::vec3 Transform::position() const {
    return _parent ? glm::vec3(_parent->localToWorld() * glm::vec4(_localPosition, 1)) : _localPosition;
}

void Transform::position(const glm::vec3& world) {
    _localPosition = _parent ? glm::vec3(_parent->worldToLocal() * glm::vec4(world, 1)) : world;
}

glm::quat Transform::rotation() const { return _parent ? _parent->rotation() * _localRotation : _localRotation; }

void Transform::rotation(const glm::quat& world) {
    // World is parent * local, so local is inverse(parent) * world.
    _localRotation = glm::normalize(_parent ? glm::inverse(_parent->rotation()) * world : world);
}

glm::vec3 Transform::eulerAngles() const { return toEuler(rotation()); }
void Transform::eulerAngles(const glm::vec3& degrees) { rotation(fromEuler(degrees)); }

// Multiplied axis by axis, so it is only approximate for a child rotated under an unevenly scaled
// parent: three numbers cannot hold the shear.
glm::vec3 Transform::lossyScale() const { return _parent ? _parent->lossyScale() * _localScale : _localScale; }

void Transform::lookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    rotation(lookRotation(target - position(), worldUp));
}

glm::vec3 Transform::transformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorld() * glm::vec4(local, 1));
}

glm::vec3 Transform::inverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocal() * glm::vec4(world, 1));
}

std::vector<Transform*>& Transform::siblings() { return _parent ? _parent->_children : _owner->rootList(); }

void Transform::setParent(Transform* parent, bool keepWorld) {
    if (parent == _parent) return;
    // A cycle would leave localToWorld and root walking the parent chain without end.
    if (parent && (parent == this || parent->isChildOf(*this))) return;  // no cycles
    // Read before _parent changes, because the world values are worked out through the old parent.
    const glm::vec3 worldPos = position();
    const glm::quat worldRot = rotation();
    const glm::vec3 worldScale = lossyScale();

    // siblings() follows _parent, so the old list must be fetched before the assignment and the
    // new one after it.
    auto& old = siblings();
    old.erase(std::remove(old.begin(), old.end(), this), old.end());
    _parent = parent;
    _owner->adoptSceneOf(parent ? &parent->sceneObject() : nullptr);
    siblings().push_back(this);

    if (keepWorld) {
        position(worldPos);
        rotation(worldRot);
        const glm::vec3 parentScale = _parent ? _parent->lossyScale() : glm::vec3(1);
        // World scale 2 under a parent scale of 4 gives 0.5; a parent axis of 0 gives 0 instead of
        // a division by zero.
        for (int i = 0; i < 3; ++i) _localScale[i] = parentScale[i] != 0 ? worldScale[i] / parentScale[i] : 0;
    }
}

int Transform::siblingIndex() const {
    auto& list = const_cast<Transform*>(this)->siblings();
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void Transform::siblingIndex(int index) {
    auto& list = siblings();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The index counts places among the other siblings, as this one is already out: in a list of
    // three, 5 becomes 2, the end.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

// The size still counts this transform, so it is one too high; the clamp brings it down to the
// end.
void Transform::setAsLastSibling() { siblingIndex(static_cast<int>(siblings().size())); }
void Transform::setAsFirstSibling() { siblingIndex(0); }

bool Transform::isChildOf(const Transform& ancestor) const {
    // Starts at the parent, so a transform is not its own child; setParent tests that case itself.
    for (const Transform* t = _parent; t; t = t->_parent)
        if (t == &ancestor) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return t;
}

}  // namespace engine
