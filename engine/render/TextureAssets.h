#pragma once
// Textures named in templates, loaded once and shared: an image path under the resources folder
// ("Textures/wall.png"), or a built-in picture: "builtin:white", "builtin:checker" (8 x 8 squares,
// two greys) and "builtin:uvgrid" (a colour gradient with a grid, to see orientation).
#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace engine {

class TextureAssets {
public:
    // nullptr and a log line when the image cannot be loaded.
    static std::shared_ptr<Texture> get(const std::string& name);
    static std::shared_ptr<Texture> checker(int size = 256, int squares = 8);
    static std::shared_ptr<Texture> uvGrid(int size = 128);
};

}  // namespace engine
