#pragma once
// Reading component fields from template JSON: a field that is missing or of the wrong shape keeps
// the value it had.
#include <glm/glm.hpp>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/EnumNames.h"

namespace engine::json_fields {

template <int N> glm::vec<N, float> vec(const nlohmann::json& f, const char* key, glm::vec<N, float> fallback) {
    auto it = f.find(key);
    if (it == f.end() || !it->is_array() || it->size() < N) return fallback;
    glm::vec<N, float> out;
    for (int i = 0; i < N; ++i) {
        if (!(*it)[i].is_number()) return fallback;
        out[i] = (*it)[i].get<float>();
    }
    return out;
}

inline glm::vec2 vec2(const nlohmann::json& f, const char* key, glm::vec2 fallback) { return vec<2>(f, key, fallback); }
inline glm::vec3 vec3(const nlohmann::json& f, const char* key, glm::vec3 fallback) { return vec<3>(f, key, fallback); }
inline glm::vec4 vec4(const nlohmann::json& f, const char* key, glm::vec4 fallback) { return vec<4>(f, key, fallback); }

// [r, g, b] or [r, g, b, a], 0..1.
inline glm::vec4 color(const nlohmann::json& f, const char* key, glm::vec4 fallback) {
    auto it = f.find(key);
    if (it != f.end() && it->is_array() && it->size() == 3) {
        glm::vec3 rgb = vec<3>(f, key, glm::vec3(fallback));
        return {rgb, fallback.a};
    }
    return vec<4>(f, key, fallback);
}

inline float real(const nlohmann::json& f, const char* key, float fallback) {
    auto it = f.find(key);
    return it != f.end() && it->is_number() ? it->get<float>() : fallback;
}

inline int integer(const nlohmann::json& f, const char* key, int fallback) {
    auto it = f.find(key);
    if (it == f.end() || !it->is_number()) return fallback;
    const double v = it->get<double>();
    return v >= -2147483648.0 && v <= 2147483647.0 ? static_cast<int>(v) : fallback;
}

inline bool boolean(const nlohmann::json& f, const char* key, bool fallback) {
    auto it = f.find(key);
    return it != f.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

inline std::string text(const nlohmann::json& f, const char* key, const std::string& fallback) {
    auto it = f.find(key);
    return it != f.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// A field that holds one of the names of E's members (engine/core/EnumNames.h): a known name sets
// pValue. False, with pValue kept, when the field is there but is no such name; a missing field
// keeps pValue and is no fault. The caller decides whether a wrong name is worth a log line.
template <NamedEnum E> bool named(const nlohmann::json& f, const char* key, E& pValue) {
    auto it = f.find(key);
    if (it == f.end()) return true;
    if (!it->is_string()) return false;
    const auto found = findEnumByName<E>(it->get_ref<const std::string&>());
    if (found) pValue = *found;
    return found.has_value();
}

// The same, where a template may name only some of the members.
template <NamedEnum E>
bool named(const nlohmann::json& f, const char* key, E& pValue, std::initializer_list<E> allowed) {
    if (!f.contains(key)) return true;
    E read = pValue;
    if (!named(f, key, read)) return false;
    for (E member : allowed)
        if (member == read) {
            pValue = read;
            return true;
        }
    return false;
}

}  // namespace engine::json_fields
