#pragma once
// Deployment and run settings by name: the host fills them from its command line and the
// environment ("--tiles dir:maps" is the setting "tiles"), having checked every value, so a
// read here sees either a good value or none. The values are never logged: one of them is an
// access token.
#include <optional>
#include <string>

namespace engine {

class Settings {
public:
    static void set(const std::string& name, const std::string& value);
    static void clear(const std::string& name);
    static std::optional<std::string> find(const std::string& name);
    static std::string get(const std::string& name, const std::string& fallback = "");
    static bool has(const std::string& name);
    // The fallback when the setting is absent, or, with a log line naming the setting, when it
    // is not a whole number (a value the host never checked, set by hand).
    static int getInt(const std::string& name, int fallback);
};

}  // namespace engine
