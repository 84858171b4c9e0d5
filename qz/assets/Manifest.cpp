/*
 * Expands the table in ManifestSprites.inc twice, first into one accessor per row and then into
 * the list of their addresses. Each accessor builds its entry on first call and hands out the same
 * object from then on.
 */
#include "qz/assets/Manifest.h"

namespace Manifest {

namespace {

// Every entry's path is "Sprites/<folder>/<name>", except the one that ships with its ending.
Data::SpriteIndex makeEntry(std::string_view folder, std::string_view name) {
    std::string path = "Sprites/" + std::string(folder) + "/" + std::string(name);
    // For example, "tutorial" and "addphoto_portrait" give
    // "Sprites/tutorial/addphoto_portrait.png".
    if (folder == "tutorial" && name == "addphoto_portrait") path += ".png";
    return Data::SpriteIndex(std::move(path), 0);
}

}  // namespace

const Data::SoundFolder& Sound::Folders::Sound() {
    static const Data::SoundFolder folder(std::vector<std::string>{"equip"});
    return folder;
}

Sprite::Entry Sprite::NONE() {
    static const Data::SpriteIndex none;
    return none;
}

#define MANIFEST_SPRITE(folder, name)                                     \
    Sprite::Entry Sprite::name() {                                        \
        static const Data::SpriteIndex entry = makeEntry(#folder, #name); \
        return entry;                                                     \
    }
#include "qz/assets/ManifestSprites.inc"
#undef MANIFEST_SPRITE

const std::vector<const Data::SpriteIndex*>& Sprite::all() {
    static const std::vector<const Data::SpriteIndex*> entries = [] {
        std::vector<const Data::SpriteIndex*> list;
// Taking the address of the returned reference builds the accessor's static entry if needed, so
// the pointers name the very objects callers hold.
#define MANIFEST_SPRITE(folder, name) list.push_back(&Sprite::name());
#include "qz/assets/ManifestSprites.inc"
#undef MANIFEST_SPRITE
        return list;
    }();
    return entries;
}

}  // namespace Manifest
