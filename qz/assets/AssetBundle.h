#pragma once
// An asset bundle: a zip file of assets shipped apart from the app's built-in resources and
// loaded while it runs. Its assets sit below the folder "assets/bundledassets/", named as the
// built-in resources are, plus an ending that says what each one is:
//   <name>.template.json     a scene-object template (engine::Templates::fileExtension)
//   <path>.png               a sprite; an optional <path>.sprite.json ({"border": [l, b, r, t],
//                            "pivot": [x, y]}) adds slicing, as in the resources folder
//   <path>.spriteatlas       a sprite atlas (format in qz/assets/SpriteAtlas.h)
//   <path>.wav .flac .ogg    an audio clip
// tools/pack_bundle.py packs a folder into one. Entries are read straight from the zip into
// memory; nothing is written to disk. Whatever is loaded from a bundle is kept by it, so a second
// load of an entry hands back the same object, until the bundle is unloaded.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Sprite.h"

struct zip;

namespace engine {
class AudioClip;
}

namespace QZ {

class SpriteAtlas;
class TemplateAsset;

class AssetBundle {
public:
    static constexpr std::string_view assetFolder = "assets/bundledassets/";

    // The kinds of asset a bundle holds, told by the entry's ending.
    enum class AssetKind { Template, Sprite, SpriteAtlas, AudioClip, Other };
    static AssetKind kindOf(std::string_view pEntryName);

    // Opens the zip file; nullptr and a log line when it is missing or not a readable zip.
    // pName names the bundle in log lines.
    static std::shared_ptr<AssetBundle> loadFromFile(const std::string& pFile, std::string pName);

    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;
    ~AssetBundle();

    const std::string& name() const { return _name; }
    // Every file entry of the zip, in the zip's order.
    const std::vector<std::string>& entryNames() const { return _entryNames; }
    bool contains(const std::string& pEntryName) const { return _entries.count(pEntryName) > 0; }
    // The entries of one kind, in the zip's order.
    std::vector<std::string> entriesOfKind(AssetKind pKind) const;

    // The template stored at pEntryName (the full entry name, ending included); nullptr when
    // absent or not a template.
    std::shared_ptr<const TemplateAsset> loadTemplate(const std::string& pEntryName) const;
    // The sprites stored at pEntryName: the picture pEntryName + ".png" (or pEntryName itself when
    // it ends in ".png"). Empty when there is none.
    std::vector<std::shared_ptr<engine::Sprite>> loadSprites(const std::string& pEntryName) const;
    // The atlas stored at pEntryName (ending included); nullptr when absent or not an atlas.
    std::shared_ptr<SpriteAtlas> loadSpriteAtlas(const std::string& pEntryName) const;
    // The clip stored at pEntryName, or at pEntryName + ".wav", ".flac" or ".ogg" (first found);
    // nullptr when absent or not audio. A clip released since it was loaded is decoded afresh.
    std::shared_ptr<engine::AudioClip> loadAudioClip(const std::string& pEntryName) const;
    // The raw bytes of an entry.
    std::optional<std::vector<uint8_t>> readEntry(const std::string& pEntryName) const;

    // Loads the asset of one entry into the bundle, whatever its kind; false when it could not be
    // loaded (other entries are left as they are).
    bool preload(const std::string& pEntryName) const;

    // Closes the zip. With pUnloadAllLoadedObjects the assets loaded from it are released too
    // (textures emptied, clips freed), even where others still hold them; without it they stay
    // valid for whoever holds them. Later loads find nothing.
    void unload(bool pUnloadAllLoadedObjects);
    bool isUnloaded() const { return _archive == nullptr; }

private:
    AssetBundle(zip* pArchive, std::string pName);
    std::shared_ptr<engine::Texture> _loadTexture(const std::string& pEntryName) const;

    zip* _archive;
    std::string _name;
    std::vector<std::string> _entryNames;
    std::map<std::string, uint64_t, std::less<>> _entries;

    mutable std::map<std::string, std::shared_ptr<const TemplateAsset>> _templates;
    mutable std::map<std::string, std::shared_ptr<engine::Texture>> _textures;
    mutable std::map<std::string, std::shared_ptr<engine::Sprite>> _sprites;
    mutable std::map<std::string, std::shared_ptr<SpriteAtlas>> _atlases;
    mutable std::map<std::string, std::shared_ptr<engine::AudioClip>> _clips;
};

}  // namespace QZ
