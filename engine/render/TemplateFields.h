#pragma once
// Reading the renderer components' template fields: a field that is missing or of the wrong
// shape keeps the value it had (nothing here throws).
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>

namespace engine::render_fields {

// [r, g, b] or [r, g, b, a], 0..1.
inline glm::vec4 color(const nlohmann::json& f, const char* key, glm::vec4 fallback) {
    auto it = f.find(key);
    if (it == f.end() || !it->is_array() || it->size() < 3 || it->size() > 4) return fallback;
    glm::vec4 c(1.0f);
    for (size_t i = 0; i < it->size(); ++i) {
        if (!(*it)[i].is_number()) return fallback;
        c[static_cast<int>(i)] = (*it)[i].get<float>();
    }
    return c;
}

inline float real(const nlohmann::json& f, const char* key, float fallback) {
    auto it = f.find(key);
    return it != f.end() && it->is_number() ? it->get<float>() : fallback;
}

inline bool boolean(const nlohmann::json& f, const char* key, bool fallback) {
    auto it = f.find(key);
    return it != f.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

inline std::string text(const nlohmann::json& f, const char* key, const std::string& fallback) {
    auto it = f.find(key);
    return it != f.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace engine::render_fields
