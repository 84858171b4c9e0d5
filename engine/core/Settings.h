#pragma once
// Deployment and run settings: command-line flags ("--tiles dir:maps" is the setting "tiles"),
// else the environment variable ORMALINE_<NAME> (upper case, '-' as '_'), else the default.
// The values are never logged: one of them is an access token.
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
    static int getInt(const std::string& name, int fallback);
};

}  // namespace engine
