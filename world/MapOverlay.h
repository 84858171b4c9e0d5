#pragma once
// What the map view draws over the map in screen terms: the count on each pin that stands for
// several, and the tile source's credit in small text at the bottom corner. A canvas of its own
// below the map's scene object, so it shows and hides with the map and sits under the HUD.
// Nothing on it takes a touch: taps go through to the pins beneath.
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace engine {
class SceneObject;
class TextLabel;
class Image;
class Canvas;
}  // namespace engine

class MapOverlay {
public:
    struct Badge {
        glm::vec2 screen{0};  // pixels, where the badge's centre goes
        size_t count = 0;
    };

    explicit MapOverlay(engine::SceneObject* parent);

    // This frame's badges (those not given are hidden) and the credit.
    void show(const std::vector<Badge>& badges, const std::string& attribution);

    // Read-outs for the tests and the scripted sessions.
    std::vector<std::string> badgeTexts() const;
    std::string attributionText() const;

    static constexpr int BADGE_FONT_SIZE = 40;  // at 1920 pixels of screen height
    static constexpr int ATTRIBUTION_FONT_SIZE = 22;

private:
    struct BadgeWidgets {
        engine::SceneObject* object = nullptr;
        engine::TextLabel* label = nullptr;
    };
    BadgeWidgets _makeBadge();

    engine::SceneObject* _root = nullptr;
    engine::Canvas* _canvas = nullptr;
    engine::SceneObject* _attributionObject = nullptr;
    engine::TextLabel* _attribution = nullptr;
    std::vector<BadgeWidgets> _badges;
};
