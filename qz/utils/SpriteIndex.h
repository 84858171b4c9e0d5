#pragma once
// A sprite entry: where a sprite lives (a path in the built-in resources or an asset bundle) and
// which of the sprites found at that path it is. The manifest holds one shared instance per
// sprite; callers pass entries around by reference and never change them.
#include <cstdint>
#include <string>

namespace Manifest::Data {

class SpriteIndex {
public:
    SpriteIndex() = default;
    SpriteIndex(std::string pPath, int32_t pIndex) : path(std::move(pPath)), index(pIndex) {}

    std::string path;
    int32_t index = 0;

    // No sprite: the empty entry.
    bool empty() const { return path.empty(); }
    bool operator==(const SpriteIndex&) const = default;
};

}  // namespace Manifest::Data
