#pragma once
// The pose of a photo object as its saved record keeps it: plain floats that the saved list
// writes field by field. They convert to and from the engine's vector and quaternion component
// for component; a quaternion is kept exactly as given, not normalised.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

struct SerializableVector3 {
    float x = 0, y = 0, z = 0;

    SerializableVector3() = default;
    SerializableVector3(float px, float py, float pz) : x(px), y(py), z(pz) {}
    SerializableVector3(const glm::vec3& v) : x(v.x), y(v.y), z(v.z) {}
    operator glm::vec3() const { return {x, y, z}; }

    // "[x, y, z]"
    std::string toString() const;
};

struct SerializableQuaternion {
    float x = 0, y = 0, z = 0, w = 0;

    SerializableQuaternion() = default;
    SerializableQuaternion(float px, float py, float pz, float pw) : x(px), y(py), z(pz), w(pw) {}
    SerializableQuaternion(const glm::quat& q) : x(q.x), y(q.y), z(q.z), w(q.w) {}
    // glm's constructor order is (w, x, y, z).
    operator glm::quat() const { return glm::quat(w, x, y, z); }

    // "[x, y, z, w]"
    std::string toString() const;
};
