#pragma once
// Position, rotation and scale of a scene object, and its place in the hierarchy.
// Left-handed, Y up, +Z forward. Euler angles are degrees applied Z, then X, then Y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject& owner) : _owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& sceneObject() const { return *_owner; }

    glm::vec3 localPosition() const { return _localPosition; }
    void localPosition(const glm::vec3& p) { _localPosition = p; }
    glm::quat localRotation() const { return _localRotation; }
    void localRotation(const glm::quat& q) { _localRotation = glm::normalize(q); }
    glm::vec3 localScale() const { return _localScale; }
    void localScale(const glm::vec3& s) { _localScale = s; }
    glm::vec3 localEulerAngles() const;
    void localEulerAngles(const glm::vec3& degrees);

    glm::vec3 position() const;
    void position(const glm::vec3& world);
    glm::quat rotation() const;
    void rotation(const glm::quat& world);
    glm::vec3 eulerAngles() const;
    void eulerAngles(const glm::vec3& degrees);
    glm::vec3 lossyScale() const;

    glm::mat4 localMatrix() const;
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const;

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

    // Turns the object so that +Z points at target, with +Y as close to worldUp as it can be.
    void lookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});

    glm::vec3 transformPoint(const glm::vec3& local) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 transformDirection(const glm::vec3& local) const { return rotation() * local; }
    glm::vec3 inverseTransformDirection(const glm::vec3& world) const { return glm::inverse(rotation()) * world; }

    // Hierarchy. keepWorld keeps the world placement; otherwise the local values stay as they are.
    Transform* parent() const { return _parent; }
    void setParent(Transform* parent, bool keepWorld = true);
    size_t childCount() const { return _children.size(); }
    Transform* child(size_t index) const { return index < _children.size() ? _children[index] : nullptr; }
    const std::vector<Transform*>& children() const { return _children; }
    int siblingIndex() const;
    void siblingIndex(int index);
    void setAsLastSibling();
    void setAsFirstSibling();
    bool isChildOf(const Transform& ancestor) const;
    Transform* root();

    static glm::quat fromEuler(const glm::vec3& degrees);
    static glm::vec3 toEuler(const glm::quat& rotation);
    // The rotation whose +Z is forward and whose +Y is as close to up as it can be.
    static glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up = {0, 1, 0});

private:
    friend class SceneObject;
    friend class SceneGraph;
    std::vector<Transform*>& siblings();

    SceneObject* _owner;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    glm::vec3 _localPosition{0};
    glm::quat _localRotation{1, 0, 0, 0};
    glm::vec3 _localScale{1};
};

}  // namespace engine
