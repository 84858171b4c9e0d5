#pragma once
// The app's folders: the persistent data folder (--data-dir, else $XDG_DATA_HOME/ormaline, else
// ~/.local/share/ormaline) and the shipped, read-only resources folder. Resources made by the
// build (the sprites rasterised from their SVG sources) sit in a second read-only folder, the
// generated one, which is searched after the shipped folder.
#include <string>

namespace engine {

class DataFolders {
public:
    // Created on first use.
    static const std::string& persistent();
    static void persistent(const std::string& path);
    static const std::string& shipped();
    static void shipped(const std::string& path);
    // The setting "generated-resources" (ORMALINE_GENERATED_RESOURCES), else the build's own
    // generated/resources folder.
    static const std::string& generated();
    static void generated(const std::string& path);
    // The file for a resources-relative name: the shipped copy when there is one, else the
    // generated copy when there is one, else the shipped path (so a miss names where it looked).
    static std::string findResource(const std::string& name);
    static std::string join(const std::string& folder, const std::string& name);
};

}  // namespace engine
