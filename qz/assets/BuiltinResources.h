#pragma once
// The app's built-in resources, addressed by path without extension below the resources folder
// (the shipped one, then the one the build generates, for sprites, atlases and texts): "Prefabs/Cube" is the template Prefabs/Cube.json, "Sprites/ui/compass" the picture
// Sprites/ui/compass.png (or the atlas Sprites/ui/compass.spriteatlas), "Sound/equip" the first of
// Sound/equip.wav, .flac, .ogg, "Texts/licence" the first of the text endings below. Each lookup
// is quiet when nothing is there: the callers decide what a miss means and what to log.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Sprite.h"

namespace engine {
class AudioClip;
}

namespace QZ {
class SpriteAtlas;
class TemplateAsset;
}  // namespace QZ

namespace QZ::Utils::Assets {

class BuiltinResources {
public:
    BuiltinResources() = delete;

    // In the order the engine's clip loader tries them.
    static constexpr std::array<std::string_view, 3> audioExtensions{".wav", ".flac", ".ogg"};
    static constexpr std::array<std::string_view, 6> textExtensions{".txt", ".json", ".xml", ".csv", ".yaml", ".html"};

    static std::shared_ptr<const TemplateAsset> loadTemplate(const std::string& pPath);
    // The sprite of the picture at pPath (a path already ending in ".png" names the file itself);
    // empty when there is none.
    static std::vector<std::shared_ptr<engine::Sprite>> loadSprites(const std::string& pPath);
    static std::shared_ptr<SpriteAtlas> loadSpriteAtlas(const std::string& pPath);
    static std::shared_ptr<engine::AudioClip> loadAudioClip(const std::string& pPath);
    static std::optional<std::string> loadText(const std::string& pPath);
    // The texts of every text resource below the folder, subfolders included, ordered by their
    // path.
    static std::vector<std::string> loadTextFolder(const std::string& pPath);
};

}  // namespace QZ::Utils::Assets
