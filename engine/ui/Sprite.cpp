/*
 * Loads sprites by path and keeps them in one process-wide cache. load looks in the cache, checks
 * the path, decodes the image, wraps it with fromTexture, adds the side file's border and pivot,
 * and only then stores the result, so failures are not remembered. Callers share the cached
 * object, and a change to it shows everywhere.
 */
#include "engine/ui/Sprite.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"
#include "engine/storage/DataFolders.h"

namespace engine {
namespace {

std::map<std::string, std::shared_ptr<Sprite>>& cache() {
    static std::map<std::string, std::shared_ptr<Sprite>> c;
    return c;
}

// Slicing borders and pivot from "<file>.sprite.json" next to the image, when there is one.
void readSideFile(const std::string& imagePath, Sprite& sprite) {
    // Cuts the four characters of ".png": "ui/x.png" gives "ui/x.sprite.json".
    const std::string sidePath = imagePath.substr(0, imagePath.size() - 4) + ".sprite.json";
    std::ifstream in(sidePath);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad JSON comes back as a discarded value, tested below.
    const auto fields = nlohmann::json::parse(text.str(), nullptr, false);
    if (fields.is_discarded() || !fields.is_object()) {
        Log::error("Sprite settings are not valid JSON: " + sidePath);
        return;
    }
    sprite.border = json_fields::vec4(fields, "border", sprite.border);
    sprite.pivot = json_fields::vec2(fields, "pivot", sprite.pivot);
}

}  // namespace

glm::vec4 Sprite::uvRect() const {
    if (!texture || texture->width() == 0 || texture->height() == 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
    return {rect.x / w, rect.y / h, rect.z / w, rect.w / h};
}

std::string SpriteLoader::filePath(const std::string& path) {
    // A path that already names its file ("x.png") is taken as it is, not as "x.png.png".
    const bool hasEnding = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    return DataFolders::findResource(hasEnding ? path : path + ".png");
}

std::shared_ptr<Sprite> SpriteLoader::load(const std::string& path) {
    // The key is the path as written, so "x" and "x.png" get separate entries.
    if (auto it = cache().find(path); it != cache().end()) return it->second;
    // Any ".." is refused, even inside a name such as "a..b".
    if (path.empty() || path.front() == '/' || path.find("..") != std::string::npos) {
        Log::error("Sprite path leaves the resources folder: " + path);
        return nullptr;
    }
    const std::string file = filePath(path);
    auto texture = loadImageFile(file);
    if (!texture) {
        Log::error("Sprite not found: " + path);
        return nullptr;
    }
    const auto slash = path.find_last_of('/');
    auto sprite = fromTexture(std::move(texture), slash == std::string::npos ? path : path.substr(slash + 1));
    readSideFile(file, *sprite);
    cache()[path] = sprite;
    return sprite;
}

std::shared_ptr<Sprite> SpriteLoader::fromTexture(std::shared_ptr<Texture> texture, std::string name) {
    if (!texture) return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->rect = {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    // Must read texture->name before the next line moves the texture away.
    sprite->name = name.empty() ? texture->name : std::move(name);
    sprite->texture = std::move(texture);
    return sprite;
}

void SpriteLoader::trimCache() {
    // A count of 1 means that only the cache holds the sprite; a later load reads the file again.
    std::erase_if(cache(), [](const auto& entry) { return entry.second.use_count() == 1; });
}

}  // namespace engine
