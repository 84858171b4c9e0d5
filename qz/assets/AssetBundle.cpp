/*
 * Reads assets out of one zip file and turns them into engine objects. Opening the zip builds an
 * index from entry name to zip position; each typed load then looks in its own cache, reads the
 * raw bytes through readEntry, decodes them and stores the result under the entry name. Sprites
 * and atlases get their pictures through the same texture cache, so a picture used by both is
 * decoded once. Failures are not cached, so a later call tries again. After unload the archive
 * pointer is null, which makes each new read come back empty.
 */
#include "qz/assets/AssetBundle.h"

#include <zip.h>

#include <array>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/render/ImageCodec.h"
#include "qz/assets/AssetPaths.h"
#include "qz/assets/BuiltinResources.h"
#include "qz/assets/SpriteAtlas.h"
#include "qz/assets/TemplateAsset.h"

namespace QZ {
namespace {

using Utils::Assets::endsWith;

constexpr auto kAudioExtensions = Utils::Assets::BuiltinResources::audioExtensions;
constexpr std::string_view kPictureExtension = ".png";
constexpr std::string_view kSpriteSettingsExtension = ".sprite.json";
// No single asset of a bundle comes near this; a larger size claimed by an entry is a damaged
// zip, and reading it would only exhaust memory.
constexpr uint64_t kEntryByteLimit = 512ull * 1024 * 1024;

// Expects pEntryName to end in pEnding: "ui/gem.png" without ".png" keeps 10 - 4 = 6 characters,
// "ui/gem".
std::string withoutEnding(const std::string& pEntryName, std::string_view pEnding) {
    return pEntryName.substr(0, pEntryName.size() - pEnding.size());
}

// Yields the folder without its closing slash, "ui/icons" for "ui/icons/set.spriteatlas", and an
// empty string for an entry at the top level.
std::string folderOf(const std::string& pEntryName) {
    const auto slash = pEntryName.find_last_of('/');
    return slash == std::string::npos ? "" : pEntryName.substr(0, slash);
}

}  // namespace

// Compares endings only, so the entry need not exist. Sprite settings such as "ui/gem.sprite.json"
// match none of the endings and count as Other.
AssetBundle::AssetKind AssetBundle::kindOf(std::string_view pEntryName) {
    if (endsWith(pEntryName, engine::Templates::fileExtension)) return AssetKind::Template;
    if (endsWith(pEntryName, SpriteAtlas::fileExtension)) return AssetKind::SpriteAtlas;
    if (endsWith(pEntryName, kPictureExtension)) return AssetKind::Sprite;
    for (std::string_view extension : kAudioExtensions)
        if (endsWith(pEntryName, extension)) return AssetKind::AudioClip;
    return AssetKind::Other;
}

std::shared_ptr<AssetBundle> AssetBundle::loadFromFile(const std::string& pFile, std::string pName) {
    int code = 0;
    // ZIP_CHECKCONS makes libzip run stricter consistency checks while opening, so a zip with
    // contradictory records is refused here rather than at some later read.
    zip* archive = zip_open(pFile.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // The message text belongs to the error object, so it has to be copied into the log line
        // before zip_error_fini frees it.
        engine::Log::error("[AssetBundle](loadFromFile) Cannot open the bundle " + pName + ": " +
                           zip_error_strerror(&error));
        zip_error_fini(&error);
        return nullptr;
    }
    // The constructor is private, which rules out std::make_shared. From here on the bundle owns
    // the archive and discards it.
    return std::shared_ptr<AssetBundle>(new AssetBundle(archive, std::move(pName)));
}

AssetBundle::AssetBundle(zip* pArchive, std::string pName) : _archive(pArchive), _name(std::move(pName)) {
    const zip_int64_t count = zip_get_num_entries(_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* entryName = zip_get_name(_archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (entryName == nullptr) continue;
        std::string name = entryName;
        if (name.empty() || name.back() == '/') continue;  // folders
        // When a name occurs twice in the zip, the first entry wins and the name is listed once.
        // The map takes a copy of the name, so moving it into the list afterwards is fine.
        if (_entries.emplace(name, static_cast<uint64_t>(i)).second) _entryNames.push_back(std::move(name));
    }
}

AssetBundle::~AssetBundle() {
    // Discarding closes the archive without writing anything back. The pointer is null after
    // unload, which keeps the archive from being freed twice.
    if (_archive != nullptr) zip_discard(_archive);
}

std::vector<std::string> AssetBundle::entriesOfKind(AssetKind pKind) const {
    std::vector<std::string> out;
    for (const auto& entry : _entryNames)
        if (kindOf(entry) == pKind) out.push_back(entry);
    return out;
}

// An unknown name or a closed archive gives nullopt without a log line, because callers probe for
// optional entries this way; an entry that exists but cannot be read is logged.
std::optional<std::vector<uint8_t>> AssetBundle::readEntry(const std::string& pEntryName) const {
    if (_archive == nullptr) return std::nullopt;
    auto it = _entries.find(pEntryName);
    if (it == _entries.end()) return std::nullopt;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size is checked before the buffer is allocated, since it comes from the file itself.
    // ZIP_STAT_SIZE tells whether libzip filled in the size at all.
    if (zip_stat_index(_archive, it->second, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        stat.size > kEntryByteLimit) {
        engine::Log::error("[AssetBundle](readEntry) The entry " + pEntryName + " of " + _name + " has no usable size");
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(_archive, it->second, 0);
    if (file == nullptr) {
        engine::Log::error("[AssetBundle](readEntry) Cannot open the entry " + pEntryName + " of " + _name + ": " +
                           zip_strerror(_archive));
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.size));
    zip_uint64_t filled = 0;
    // One zip_fread may deliver fewer bytes than asked for, hence the loop; zero means the data
    // ended and a negative value means an error.
    while (filled < stat.size) {
        const zip_int64_t got = zip_fread(file, bytes.data() + filled, stat.size - filled);
        if (got <= 0) break;
        filled += static_cast<zip_uint64_t>(got);
    }
    // Reading on past the claimed size tells a truncated entry from a complete one (the checksum
    // is verified when the end is reached).
    uint8_t extra = 0;
    // With a claimed size of 100, data ending at 80 leaves filled at 80 and after at -1, while 120
    // stored bytes make this read return 1; both count as damaged. An empty entry skips the loop,
    // reads 0 here and yields an empty vector, not nullopt.
    const zip_int64_t after = filled == stat.size ? zip_fread(file, &extra, 1) : -1;
    zip_fclose(file);
    if (filled != stat.size || after != 0) {
        engine::Log::error("[AssetBundle](readEntry) The entry " + pEntryName + " of " + _name + " is damaged");
        return std::nullopt;
    }
    return bytes;
}

std::shared_ptr<const TemplateAsset> AssetBundle::loadTemplate(const std::string& pEntryName) const {
    if (auto it = _templates.find(pEntryName); it != _templates.end()) return it->second;
    auto bytes = readEntry(pEntryName);
    if (!bytes) return nullptr;
    // The bundle name and entry name joined by a colon tell the parser where the text came from.
    auto asset = TemplateAsset::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                      _name + ":" + pEntryName);
    if (asset) _templates[pEntryName] = asset;
    return asset;
}

std::shared_ptr<engine::Texture> AssetBundle::_loadTexture(const std::string& pEntryName) const {
    if (auto it = _textures.find(pEntryName); it != _textures.end()) return it->second;
    auto bytes = readEntry(pEntryName);
    if (!bytes) return nullptr;
    auto texture = engine::decodeImage(*bytes);
    if (!texture) {
        engine::Log::error("[AssetBundle](loadSprites) The picture " + pEntryName + " of " + _name +
                           " cannot be decoded");
        return nullptr;
    }
    // The texture carries its full entry name, ending included, unlike the sprite, which gets the
    // bare file name.
    texture->name = pEntryName;
    _textures[pEntryName] = texture;
    return texture;
}

std::vector<std::shared_ptr<engine::Sprite>> AssetBundle::loadSprites(const std::string& pEntryName) const {
    // Both spellings are brought to one cache key, so "ui/gem" and "ui/gem.png" return the same
    // sprite.
    const std::string entry =
        endsWith(pEntryName, kPictureExtension) ? pEntryName : pEntryName + std::string(kPictureExtension);
    if (auto it = _sprites.find(entry); it != _sprites.end()) return {it->second};
    if (!contains(entry)) return {};
    auto texture = _loadTexture(entry);
    if (!texture) return {};
    const std::string stem = withoutEnding(entry, kPictureExtension);
    const auto slash = stem.find_last_of('/');
    // The sprite is named after the file alone: the stem "ui/gem" gives "gem".
    auto sprite =
        engine::SpriteLoader::fromTexture(texture, slash == std::string::npos ? stem : stem.substr(slash + 1));
    // Settings are optional: without them, or when they are not a JSON object, the sprite keeps
    // the border and pivot it was created with and is still returned.
    if (auto settings = readEntry(stem + std::string(kSpriteSettingsExtension))) {
        // The last argument turns exceptions off; malformed text then gives a discarded value,
        // which fails the is_object test below.
        const auto fields = nlohmann::json::parse(settings->begin(), settings->end(), nullptr, false);
        if (fields.is_object()) {
            sprite->border = engine::json_fields::vec4(fields, "border", sprite->border);
            sprite->pivot = engine::json_fields::vec2(fields, "pivot", sprite->pivot);
        } else {
            engine::Log::error("[AssetBundle](loadSprites) Sprite settings are not valid JSON: " + stem +
                               std::string(kSpriteSettingsExtension));
        }
    }
    _sprites[entry] = sprite;
    return {sprite};
}

std::shared_ptr<SpriteAtlas> AssetBundle::loadSpriteAtlas(const std::string& pEntryName) const {
    if (auto it = _atlases.find(pEntryName); it != _atlases.end()) return it->second;
    auto bytes = readEntry(pEntryName);
    if (!bytes) return nullptr;
    // The folder of the atlas is handed over along with a loader for its pictures, which goes
    // through the shared texture cache.
    auto atlas = SpriteAtlas::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                    folderOf(pEntryName), _name + ":" + pEntryName,
                                    [this](const std::string& pPicture) { return _loadTexture(pPicture); });
    if (atlas) _atlases[pEntryName] = atlas;
    return atlas;
}

std::shared_ptr<engine::AudioClip> AssetBundle::loadAudioClip(const std::string& pEntryName) const {
    std::string entry;
    // A full entry name is taken as it is. Otherwise the endings are tried in the order of
    // kAudioExtensions, so for "sfx/hit" the first existing file decides.
    if (kindOf(pEntryName) == AssetKind::AudioClip && contains(pEntryName)) {
        entry = pEntryName;
    } else {
        for (std::string_view extension : kAudioExtensions)
            if (contains(pEntryName + std::string(extension))) {
                entry = pEntryName + std::string(extension);
                break;
            }
    }
    if (entry.empty()) return nullptr;
    if (auto it = _clips.find(entry); it != _clips.end()) {
        // Whoever plays a clip may free its samples when done with it (the sound manager unloads
        // its cache that way); the next load decodes the entry again rather than hand out silence.
        if (!it->second->samples().empty()) return it->second;
        _clips.erase(it);
    }
    auto bytes = readEntry(entry);
    if (!bytes) return nullptr;
    auto clip = engine::AudioClip::fromMemory(*bytes, _name + ":" + entry);
    if (clip) _clips[entry] = clip;
    return clip;
}

bool AssetBundle::preload(const std::string& pEntryName) const {
    switch (kindOf(pEntryName)) {
        case AssetKind::Template: return loadTemplate(pEntryName) != nullptr;
        case AssetKind::Sprite: return !loadSprites(pEntryName).empty();
        case AssetKind::SpriteAtlas: return loadSpriteAtlas(pEntryName) != nullptr;
        case AssetKind::AudioClip: return loadAudioClip(pEntryName) != nullptr;
        // Other entries have no cache: the bytes are read and dropped, so the result only tells
        // whether the entry can be read in full.
        case AssetKind::Other: return readEntry(pEntryName).has_value();
    }
    return false;
}

void AssetBundle::unload(bool pUnloadAllLoadedObjects) {
    if (pUnloadAllLoadedObjects) {
        // Textures and clips must be released while the caches still list them. Objects held
        // elsewhere stay allocated but lose their contents.
        for (auto& [entry, texture] : _textures) texture->destroy();
        for (auto& [entry, clip] : _clips) clip->release();
    }
    // The caches are emptied in both modes; otherwise a later load would still be answered from
    // them although the zip is closed.
    _templates.clear();
    _textures.clear();
    _sprites.clear();
    _atlases.clear();
    _clips.clear();
    if (_archive != nullptr) zip_discard(_archive);
    // The index of names is kept, so contains() and entryNames() answer as before, while readEntry
    // stops at the null archive.
    _archive = nullptr;
}

}  // namespace QZ
