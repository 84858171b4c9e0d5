#pragma once
// Integer, float and string values by key. Changes live in memory until save(), which writes
// them all in one SQLite transaction (durable when it returns), so a crash leaves the previous
// or the new state, never a mix. A store that cannot be opened or written logs why and keeps
// working in memory for the run. A stored row whose kind says number but which holds text that
// is no such number reads as that text: the store never turns what it holds into 0.
#include <optional>
#include <string>

namespace engine {

class PreferenceStore {
public:
    static void setInt(const std::string& key, int value);
    static int getInt(const std::string& key, int fallback = 0);
    static void setFloat(const std::string& key, float value);
    static float getFloat(const std::string& key, float fallback = 0);
    static void setString(const std::string& key, const std::string& value);
    static std::string getString(const std::string& key, const std::string& fallback = "");
    static bool hasKey(const std::string& key);
    // The value under key as text, whatever its kind (a number in its shortest decimal form);
    // nullopt when there is none. For keeping aside a value that is not of the kind its reader
    // expects, before a save writes over it.
    static std::optional<std::string> storedText(const std::string& key);
    static void deleteKey(const std::string& key);
    static void deleteAll();
    // Writes every change since the last save; false (and a log line) when it did not happen.
    static bool save();

    // The database file: "preferences.sqlite" in the persistent data folder unless set before
    // first use.
    static std::string filePath();
    static void filePath(const std::string& path);
};

}  // namespace engine
