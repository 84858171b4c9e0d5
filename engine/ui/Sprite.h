#pragma once
// A sprite: a rectangle of a texture with a pivot and, for nine-sliced images, a border.
// Sprites by path are PNG files under the resources folder ("Sprites/ui/x" is
// resources/Sprites/ui/x.png; a path that ends in ".png" already names its file), found in the
// shipped resources first and then in the generated ones (the build's rasterised sprites),
// loaded once and shared.
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace engine {

struct Sprite {
    std::shared_ptr<Texture> texture;
    glm::vec4 rect{0};      // x, y, width, height in texture pixels (y from the bottom)
    glm::vec2 pivot{0.5f};  // 0..1 within rect
    glm::vec4 border{0};    // left, bottom, right, top in pixels: the parts a sliced image keeps
    std::string name;

    float width() const { return rect.z; }
    float height() const { return rect.w; }
    // uv rectangle (x, y, width, height) of rect within the texture, 0..1.
    glm::vec4 uvRect() const;
};

class SpriteLoader {
public:
    // The sprite at a resources path, cached by path. A missing or unreadable file logs a line and
    // gives nullptr (and is asked for again on the next call, in case it appears).
    // An optional side file x.sprite.json ({"border": [l, b, r, t], "pivot": [x, y]}) adds slicing.
    static std::shared_ptr<Sprite> load(const std::string& path);
    // A sprite covering the whole texture; nullptr for a null texture.
    static std::shared_ptr<Sprite> fromTexture(std::shared_ptr<Texture> texture, std::string name = {});
    static std::string filePath(const std::string& path);
    // Drops cached sprites nobody else holds.
    static void trimCache();
};

}  // namespace engine
