/*
 * Keeps settings as text in one process-wide map and converts them on reading. The other readers
 * go through find, so an absent setting is told apart from one set to an empty string.
 */
#include "engine/core/Settings.h"

#include <charconv>
#include <map>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Built on first use, so a call made during static initialisation already finds the map.
std::map<std::string, std::string>& values() {
    static std::map<std::string, std::string> v;
    return v;
}

}  // namespace

void Settings::set(const std::string& name, const std::string& value) { values()[name] = value; }
void Settings::clear(const std::string& name) { values().erase(name); }

std::optional<std::string> Settings::find(const std::string& name) {
    if (auto it = values().find(name); it != values().end()) return it->second;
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
    // The whole text must be used: "12ms" stops after 12 and gives the fallback, as do an empty
    // text and a number too large for int.
    if (ec == std::errc() && end == text->data() + text->size()) return value;
    // The value itself stays out of the log: it may be a secret set under the wrong name.
    Log::error("The setting " + name + " is not a whole number; using " + std::to_string(fallback));
    return fallback;
}

}  // namespace engine
