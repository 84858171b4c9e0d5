#pragma once
// The app's folders: the persistent data folder (--data-dir, else $XDG_DATA_HOME/ormaline, else
// ~/.local/share/ormaline) and the shipped, read-only resources folder.
#include <string>

namespace engine {

class DataFolders {
public:
    // Created on first use.
    static const std::string& persistent();
    static void persistent(const std::string& path);
    static const std::string& shipped();
    static void shipped(const std::string& path);
    static std::string join(const std::string& folder, const std::string& name);
};

}  // namespace engine
