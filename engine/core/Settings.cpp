#include "engine/core/Settings.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>

namespace engine {
namespace {

std::map<std::string, std::string>& values() {
    static std::map<std::string, std::string> v;
    return v;
}

std::string environmentName(const std::string& name) {
    std::string env = "ORMALINE_";
    for (char c : name) env += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return env;
}

}  // namespace

void Settings::set(const std::string& name, const std::string& value) { values()[name] = value; }
void Settings::clear(const std::string& name) { values().erase(name); }

std::optional<std::string> Settings::find(const std::string& name) {
    if (auto it = values().find(name); it != values().end()) return it->second;
    if (const char* env = std::getenv(environmentName(name).c_str())) return std::string(env);
    return std::nullopt;
}

std::string Settings::get(const std::string& name, const std::string& fallback) {
    return find(name).value_or(fallback);
}

bool Settings::has(const std::string& name) { return find(name).has_value(); }

int Settings::getInt(const std::string& name, int fallback) {
    auto text = find(name);
    if (!text) return fallback;
    int value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    return ec == std::errc() && end == text->data() + text->size() ? value : fallback;
}

}  // namespace engine
