/*
 * Turns a resource path into a loaded object by completing it with a file ending and reading what
 * is found. The loaders refuse a path that could leave the resources folder before touching the
 * disk, and report a miss as nullptr, nullopt or an empty list. Nothing is kept between calls, so
 * each call reads from disk again and caching is left to the caller.
 */
#include "qz/assets/BuiltinResources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/render/ImageCodec.h"
#include "engine/storage/DataFolders.h"
#include "qz/assets/AssetPaths.h"
#include "qz/assets/SpriteAtlas.h"
#include "qz/assets/TemplateAsset.h"

namespace QZ::Utils::Assets {
namespace {

// The error_code overload keeps a missing or unreadable path from throwing; it counts as no file.
bool isFile(const std::string& pFile) {
    std::error_code ec;
    return std::filesystem::is_regular_file(pFile, ec);
}

// Binary mode keeps line endings as they are in the file. An empty file gives an empty string,
// which callers can tell from nullopt, the result when the file cannot be opened.
std::optional<std::string> readText(const std::string& pFile) {
    std::ifstream in(pFile, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::shared_ptr<const TemplateAsset> BuiltinResources::loadTemplate(const std::string& pPath) {
    // The existence check comes first so that a miss ends here quietly, without reaching the
    // template loader.
    if (!staysInside(pPath) || !isFile(engine::Templates::filePath(pPath))) return nullptr;
    return TemplateAsset::fromDescription(engine::Templates::load(pPath), pPath);
}

std::vector<std::shared_ptr<engine::Sprite>> BuiltinResources::loadSprites(const std::string& pPath) {
    // The sprite loader takes a path that already ends in ".png" as the file's own name.
    if (!staysInside(pPath) || !isFile(engine::SpriteLoader::filePath(pPath))) return {};
    auto sprite = engine::SpriteLoader::load(pPath);
    if (!sprite) return {};
    return {std::move(sprite)};
}

std::shared_ptr<SpriteAtlas> BuiltinResources::loadSpriteAtlas(const std::string& pPath) {
    if (!staysInside(pPath)) return nullptr;
    const auto text = readText(engine::DataFolders::findResource(pPath + std::string(SpriteAtlas::fileExtension)));
    if (!text) return nullptr;
    const auto slash = pPath.find_last_of('/');
    // The folder part goes to the parser separately: "Sprites/ui/compass" gives "Sprites/ui", and
    // a path without a slash gives "".
    const std::string folder = slash == std::string::npos ? "" : pPath.substr(0, slash);
    // The picture may be one the build made from its source, like any sprite.
    return SpriteAtlas::parse(*text, folder, pPath, [](const std::string& pPicture) {
        return engine::loadImageFile(engine::DataFolders::findResource(pPicture));
    });
}

std::shared_ptr<engine::AudioClip> BuiltinResources::loadAudioClip(const std::string& pPath) {
    if (!staysInside(pPath)) return nullptr;
    // The clip loader names a miss in the log; a path that holds something else is no miss here.
    for (std::string_view extension : audioExtensions)
        if (isFile(engine::DataFolders::join(engine::DataFolders::shipped(), pPath + std::string(extension))))
            return engine::AudioClip::fromResources(pPath);
    return nullptr;
}

std::optional<std::string> BuiltinResources::loadText(const std::string& pPath) {
    if (!staysInside(pPath)) return std::nullopt;
    // The order of textExtensions decides between files that share a name: with both a.txt and
    // a.json present, "a" gives a.txt. An empty a.txt still wins, as it counts as found.
    for (std::string_view extension : textExtensions)
        if (auto text = readText(engine::DataFolders::findResource(pPath + std::string(extension)))) return text;
    return std::nullopt;
}

std::vector<std::string> BuiltinResources::loadTextFolder(const std::string& pPath) {
    // "" is the whole resources folder.
    if (!pPath.empty() && !staysInside(pPath)) return {};
    // Relative path -> file; a shipped file hides a generated one of the same name.
    std::map<std::string, std::filesystem::path> files;
    // Shipped must stay first: emplace leaves an existing key alone, so the root walked earlier
    // wins.
    for (const std::string& root : {engine::DataFolders::shipped(), engine::DataFolders::generated()}) {
        if (root.empty()) continue;
        const std::filesystem::path folder = engine::DataFolders::join(root, pPath);
        std::error_code ec;
        // A folder that does not exist sets ec at construction, so the loop body never runs and
        // that root adds nothing.
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const std::string extension = it->path().extension().string();
            if (std::find(textExtensions.begin(), textExtensions.end(), extension) == textExtensions.end()) continue;
            // The key keeps subfolder and ending, so a.txt and a.json are separate entries and
            // both are returned; the map's key order becomes the order of the texts.
            files.emplace(it->path().lexically_relative(folder).generic_string(), it->path());
        }
    }
    std::vector<std::string> texts;
    texts.reserve(files.size());
    for (const auto& [relative, file] : files)
        if (auto text = readText(file.string())) texts.push_back(std::move(*text));
    return texts;
}

}  // namespace QZ::Utils::Assets
