/*
 * Turns atlas JSON into sprites that all share one texture. A fault of the atlas as a whole ends
 * the parse with nullptr, while a faulty sprite entry is logged and skipped, so a returned atlas
 * may hold fewer sprites than its list, or none.
 */
#include "qz/assets/SpriteAtlas.h"

#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "qz/assets/AssetPaths.h"

namespace QZ {
std::shared_ptr<SpriteAtlas> SpriteAtlas::parse(std::string_view pText, const std::string& pFolder,
                                                const std::string& pName, const TextureSource& pTextures) {
    // The false turns exceptions off: malformed text comes back as a discarded value, tested next.
    const auto fields = nlohmann::json::parse(pText.begin(), pText.end(), nullptr, false);
    if (fields.is_discarded() || !fields.is_object() || !fields.contains("sprites") || !fields["sprites"].is_array()) {
        engine::Log::error("[SpriteAtlas](parse) Not a sprite atlas (a JSON object with a \"sprites\" array): " +
                           pName);
        return nullptr;
    }
    const std::string textureName = engine::json_fields::text(fields, "texture", "");
    // Must run before the join below, because the texture source relies on a name that stays in
    // the folder.
    if (!Utils::Assets::staysInside(textureName)) {
        engine::Log::error("[SpriteAtlas](parse) The atlas " + pName + " names no picture inside its folder: \"" +
                           textureName + "\"");
        return nullptr;
    }
    // An empty folder adds no slash: "ui" gives "ui/sheet.png", "" gives "sheet.png".
    auto texture = pTextures(pFolder.empty() ? textureName : pFolder + "/" + textureName);
    if (!texture) {
        engine::Log::error("[SpriteAtlas](parse) The picture \"" + textureName + "\" of the atlas " + pName +
                           " cannot be read");
        return nullptr;
    }

    auto atlas = std::make_shared<SpriteAtlas>();
    atlas->_name = pName;
    atlas->_texture = texture;
    const float width = static_cast<float>(texture->width()), height = static_cast<float>(texture->height());
    int position = 0;
    for (const auto& entry : fields["sprites"]) {
        // Counted before any skip, so the log gives the entry's place in the JSON list, starting
        // at 1.
        ++position;
        if (!entry.is_object()) {
            engine::Log::error("[SpriteAtlas](parse) Sprite " + std::to_string(position) + " of " + pName +
                               " is not a JSON object");
            continue;
        }
        const std::string spriteName = engine::json_fields::text(entry, "name", "");
        // The default of -1 fails the test below, so a missing rect is rejected like one outside
        // the picture. Touching the edge is allowed: in a 96 pixel wide picture, x 64 with width
        // 32 passes and x 65 does not.
        const glm::vec4 rect = engine::json_fields::vec4(entry, "rect", glm::vec4(-1));
        if (rect.x < 0 || rect.y < 0 || rect.z <= 0 || rect.w <= 0 || rect.x + rect.z > width ||
            rect.y + rect.w > height) {
            engine::Log::error("[SpriteAtlas](parse) Sprite \"" + spriteName + "\" of " + pName +
                               " has no rect inside its " + std::to_string(texture->width()) + " x " +
                               std::to_string(texture->height()) + " picture");
            continue;
        }
        auto sprite = std::make_shared<engine::Sprite>();
        sprite->texture = texture;
        sprite->rect = rect;
        sprite->pivot = engine::json_fields::vec2(entry, "pivot", sprite->pivot);
        sprite->border = engine::json_fields::vec4(entry, "border", sprite->border);
        sprite->name = spriteName;
        atlas->_sprites.push_back(std::move(sprite));
    }
    return atlas;
}

// Names are not checked for duplicates when parsing, so a later sprite of the same name is
// reachable only through getSprites.
std::shared_ptr<engine::Sprite> SpriteAtlas::getSprite(std::string_view pName) const {
    for (const auto& sprite : _sprites)
        if (sprite->name == pName) return sprite;
    return nullptr;
}

}  // namespace QZ
