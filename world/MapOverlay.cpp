#include "world/MapOverlay.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "qz/assets/AssetManager.h"
#include "qz/assets/Manifest.h"

namespace {

constexpr float REFERENCE_HEIGHT = 1920;
constexpr float BADGE_SIZE = 64;  // canvas units
constexpr float ATTRIBUTION_MARGIN = 0;
constexpr float ATTRIBUTION_PADDING = 8;
// Clear of the HUD's bottom bar (its tabs stand about 170 units high on a 1920-unit screen).
constexpr float ATTRIBUTION_ABOVE_BOTTOM = 180;
// Under the HUD's canvases, which the map's own marks must never cover.
constexpr int SORTING_ORDER = -10;

}  // namespace

MapOverlay::MapOverlay(engine::SceneObject* parent) {
    _root = engine::SceneObject::create("MapOverlay", parent);
    _canvas = _root->addComponent<engine::Canvas>();
    _canvas->scaleMode(engine::Canvas::ScaleMode::ConstantPixelSize);
    _canvas->sortingOrder(SORTING_ORDER);

    // The credit sits above the HUD's bottom bar, on a pale backing that reads on any tile.
    _attributionObject = engine::SceneObject::create("MapAttribution", _root);
    auto* rect = _attributionObject->addComponent<engine::UiRect>();
    rect->anchorMin({1, 0});
    rect->anchorMax({1, 0});
    rect->pivot({1, 0});
    rect->sizeDelta({400, ATTRIBUTION_FONT_SIZE + 10.0f});
    rect->anchoredPosition({-ATTRIBUTION_MARGIN, ATTRIBUTION_ABOVE_BOTTOM});
    auto* backing = _attributionObject->addComponent<engine::Image>();
    backing->color({1, 1, 1, 0.7f});
    backing->raycastTarget(false);
    auto* text = engine::SceneObject::create("Text", _attributionObject);
    auto* textRect = text->addComponent<engine::UiRect>();
    textRect->anchorMin({0, 0});
    textRect->anchorMax({1, 1});
    textRect->sizeDelta({-2 * ATTRIBUTION_PADDING, 0});
    _attribution = text->addComponent<engine::TextLabel>();
    _attribution->fontSize(ATTRIBUTION_FONT_SIZE);
    _attribution->alignment(engine::TextAnchor::MiddleRight);
    _attribution->wrap(false);
    _attribution->color({0.1f, 0.1f, 0.1f, 1});
    _attribution->raycastTarget(false);
    _attributionObject->setActive(false);
}

MapOverlay::BadgeWidgets MapOverlay::_makeBadge() {
    BadgeWidgets b;
    b.object = engine::SceneObject::create("MapBadge", _root);
    auto* rect = b.object->addComponent<engine::UiRect>();
    rect->anchorMin({0, 0});
    rect->anchorMax({0, 0});
    rect->pivot({0.5f, 0.5f});
    rect->sizeDelta({BADGE_SIZE, BADGE_SIZE});
    auto* dot = b.object->addComponent<engine::Image>();
    if (auto sprite = QZ::AssetManager::getSprite(Manifest::Sprite::red_dot())) dot->sprite(sprite);
    else dot->color({0.8f, 0.1f, 0.1f, 1});
    dot->raycastTarget(false);

    auto* text = engine::SceneObject::create("Count", b.object);
    auto* textRect = text->addComponent<engine::UiRect>();
    textRect->anchorMin({0, 0});
    textRect->anchorMax({1, 1});
    textRect->sizeDelta({0, 0});
    b.label = text->addComponent<engine::TextLabel>();
    b.label->fontSize(BADGE_FONT_SIZE);
    b.label->fontStyle(engine::FontStyle::Bold);
    b.label->alignment(engine::TextAnchor::MiddleCenter);
    b.label->wrap(false);
    b.label->color({1, 1, 1, 1});
    b.label->raycastTarget(false);
    return b;
}

void MapOverlay::show(const std::vector<Badge>& badges, const std::string& attribution) {
    // Sized as the rest of the app is, by the screen's long side, so the credit and the counts stay
    // as large held sideways.
    const float scale = std::max(
        0.05f, static_cast<float>(std::max(engine::Screen::width(), engine::Screen::height())) / REFERENCE_HEIGHT);
    _canvas->constantScaleFactor(scale);
    while (_badges.size() < badges.size()) _badges.push_back(_makeBadge());
    for (size_t i = 0; i < _badges.size(); ++i) {
        BadgeWidgets& b = _badges[i];
        const bool shown = i < badges.size();
        if (b.object->activeSelf() != shown) b.object->setActive(shown);
        if (!shown) continue;
        const std::string text = std::to_string(badges[i].count);
        if (b.label->text() != text) b.label->text(text);
        b.object->getComponent<engine::UiRect>()->anchoredPosition(badges[i].screen / scale);
    }
    if (_attribution->text() != attribution) _attribution->text(attribution);
    // One line where it fits the screen's width (which changes as the phone turns), else as many
    // lines as the credit needs: a credit cut at the screen's edge says less than the licence asks.
    auto* rect = _attributionObject->getComponent<engine::UiRect>();
    // Held sideways, the HUD's tabs stand down the right edge: the credit goes to the bottom left.
    const bool sideways = engine::Screen::width() > engine::Screen::height();
    const glm::vec2 corner = sideways ? glm::vec2(0, 0) : glm::vec2(1, 0);
    if (rect->anchorMin() != corner) {
        rect->anchorMin(corner);
        rect->anchorMax(corner);
        rect->pivot(corner);
        rect->anchoredPosition(sideways ? glm::vec2(ATTRIBUTION_MARGIN, 0)
                                        : glm::vec2(-ATTRIBUTION_MARGIN, ATTRIBUTION_ABOVE_BOTTOM));
    }
    const float available =
        std::max(1.0f, static_cast<float>(engine::Screen::width()) / scale - 2 * ATTRIBUTION_MARGIN);
    const float natural = _attribution->preferredWidth() + 2 * ATTRIBUTION_PADDING;
    const bool wraps = natural > available;
    if (_attribution->wrap() != wraps) _attribution->wrap(wraps);
    const float width = std::min(natural, available);
    if (rect->sizeDelta().x != width) rect->sizeDelta({width, rect->sizeDelta().y});
    const float height = (wraps ? _attribution->preferredHeight() : ATTRIBUTION_FONT_SIZE) + 10.0f;
    if (rect->sizeDelta().y != height) rect->sizeDelta({width, height});
    const bool credit = !attribution.empty();
    if (_attributionObject->activeSelf() != credit) _attributionObject->setActive(credit);
}

std::vector<std::string> MapOverlay::badgeTexts() const {
    std::vector<std::string> out;
    for (const BadgeWidgets& b : _badges)
        if (b.object->activeSelf()) out.push_back(b.label->text());
    return out;
}

std::string MapOverlay::attributionText() const {
    return _attributionObject->activeSelf() ? _attribution->text() : std::string();
}
