#pragma once
// A sprite atlas: many sprites cut from one PNG. Stored as "<path>.spriteatlas", a JSON file
// (in the resources folder or as an asset-bundle entry) next to its picture:
//
//   {
//     "texture": "ui_sheet.png",
//     "sprites": [
//       {"name": "compass", "rect": [0, 0, 64, 64], "pivot": [0.5, 0.5], "border": [0, 0, 0, 0]},
//       {"name": "pin",     "rect": [64, 0, 32, 48]}
//     ]
//   }
//
// "texture" is the picture's file name relative to the atlas file's folder (a subfolder is
// allowed, leaving the folder is not). Each sprite's "rect" is x, y, width, height in texture
// pixels with y counted from the bottom row, like every texture of the engine; "pivot" (0..1
// within the rect, centre by default) and "border" (left, bottom, right, top pixels kept by a
// sliced image, none by default) are optional. A sprite whose rect is not inside the picture is
// left out with a log line, so the atlas never hands out a sprite that reads outside its texture.
// The sprites keep the order of the list.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/ui/Sprite.h"

namespace QZ {

class SpriteAtlas {
public:
    static constexpr std::string_view fileExtension = ".spriteatlas";

    // Resolves the atlas's "texture" (already checked to stay in the atlas's folder, and joined to
    // that folder) to a decoded picture, nullptr when there is none.
    using TextureSource = std::function<std::shared_ptr<engine::Texture>(const std::string& pPath)>;

    // pFolder is the folder the atlas file sits in ("" for the top); pName is for the log.
    // nullptr and a log line when the text is not an atlas or its picture cannot be had.
    static std::shared_ptr<SpriteAtlas> parse(std::string_view pText, const std::string& pFolder,
                                              const std::string& pName, const TextureSource& pTextures);

    const std::string& name() const { return _name; }
    int spriteCount() const { return static_cast<int>(_sprites.size()); }
    // Every sprite of the atlas, in its order.
    const std::vector<std::shared_ptr<engine::Sprite>>& getSprites() const { return _sprites; }
    // The first sprite of that name, nullptr when there is none.
    std::shared_ptr<engine::Sprite> getSprite(std::string_view pName) const;
    const std::shared_ptr<engine::Texture>& texture() const { return _texture; }

private:
    std::string _name;
    std::shared_ptr<engine::Texture> _texture;
    std::vector<std::shared_ptr<engine::Sprite>> _sprites;
};

}  // namespace QZ
