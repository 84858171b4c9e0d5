/*
 * Places an object's active children side by side, left to right, inside its padded rectangle.
 * apply() works in passes: it collects the children, sets the sizes it controls, measures the row,
 * shares out spare width and then positions the children. The order matters because later passes
 * read back the sizes that earlier ones set. readFields() loads the settings from JSON.
 */
#include "engine/ui/HorizontalLayout.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/JsonFields.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UiRect.h"

namespace engine {
namespace {

float preferredWidthOf(const SceneObject& o, const UiRect& r) {
    if (auto* label = o.getComponent<TextLabel>()) return label->preferredWidth();
    if (auto* image = o.getComponent<Image>(); image && image->sprite()) return image->sprite()->width();
    if (auto* raw = o.getComponent<RawImage>(); raw && raw->texture())
        return static_cast<float>(raw->texture()->width()) * std::abs(raw->uvRect().z);
    return r.size().x;
}

// Column and row of an alignment as fractions: left 0 / centre 0.5 / right 1, lower 0 / upper 1.
glm::vec2 alignmentFractions(TextAnchor a) {
    // Value 5 is column 2, row 1, which gives {1, 0.5}: right edge, middle height.
    const int i = static_cast<int>(a);
    // i / 3 is the anchor's row in its 3 x 3 grid: the whole-number division is the point.
    return {static_cast<float>(i % 3) * 0.5f,
            1.0f - static_cast<float>(i / 3) * 0.5f};  // NOLINT(bugprone-integer-division)
}

}  // namespace

ENGINE_COMPONENT(HorizontalLayout);

void HorizontalLayout::apply() {
    UiRect* own = sceneObject().getComponent<UiRect>();
    if (!own) return;
    const Rect area = own->localRect();
    const Rect inner{area.x + padding.left, area.y + padding.bottom, area.width - padding.left - padding.right,
                     area.height - padding.top - padding.bottom};

    std::vector<UiRect*> items;
    for (Transform* t : sceneObject().transform().children()) {
        SceneObject& child = t->sceneObject();
        if (!child.activeSelf() || child.isDestroyed()) continue;
        if (auto* r = child.getComponent<UiRect>()) items.push_back(r);
    }
    // Also keeps items.size() - 1 below from wrapping round.
    if (items.empty()) return;

    for (UiRect* r : items) {
        if (childControlWidth)
            r->setSizeWithCurrentAnchors(RectAxis::Horizontal, preferredWidthOf(r->sceneObject(), *r));
        if (childControlHeight) r->setSizeWithCurrentAnchors(RectAxis::Vertical, inner.height);
    }
    float total = spacing * static_cast<float>(items.size() - 1);
    for (UiRect* r : items) total += r->size().x;
    // Three children of 80 with spacing 10 total 260; in an inner width of 320 the spare is 60 and
    // the share 20.
    const float spare = inner.width - total;
    const float share = childForceExpandWidth && spare > 0 ? spare / static_cast<float>(items.size()) : 0;
    if (share > 0 && childControlWidth)
        for (UiRect* r : items) r->setSizeWithCurrentAnchors(RectAxis::Horizontal, r->size().x + share);

    const glm::vec2 align = alignmentFractions(childAlignment);
    // Spare is negative when the row overflows: at -40, centre alignment starts 20 left of the
    // inner edge, so both sides overflow equally.
    float x = inner.x + (share > 0 ? 0 : spare * align.x);
    for (UiRect* r : items) {
        const glm::vec2 size = r->size();
        // Without control of the width an expanded child gets a wider slot and sits in it by
        // the alignment.
        const float slot = size.x + (childControlWidth ? 0 : share);
        // Where the child's pivot should land: its left and lower edges plus the pivot's offset.
        // Centred in a slot of 100, a child of 80 starts 10 in.
        const glm::vec2 pivotAt{x + (slot - size.x) * align.x + r->pivot().x * size.x,
                                inner.y + (inner.height - size.y) * align.y + r->pivot().y * size.y};
        // The point anchoredPosition is measured from: the anchor rectangle sampled at the pivot.
        // Anchors 0 to 1 with pivot 0.5 give the middle of the area.
        const glm::vec2 reference = area.min() + area.size() * glm::mix(r->anchorMin(), r->anchorMax(), r->pivot());
        r->anchoredPosition(pivotAt - reference);
        x += slot + spacing;
    }
}

void HorizontalLayout::readFields(const nlohmann::json& f) {
    spacing = json_fields::real(f, "spacing", spacing);
    if (auto it = f.find("padding"); it != f.end()) {
        // [left, right, top, bottom] or {"left": .., ...}
        if (it->is_array()) {
            const glm::vec4 p =
                json_fields::vec4(f, "padding", {padding.left, padding.right, padding.top, padding.bottom});
            padding = {p.x, p.y, p.z, p.w};
        } else if (it->is_object()) {
            // Sides that the object does not name keep their value.
            padding.left = json_fields::real(*it, "left", padding.left);
            padding.right = json_fields::real(*it, "right", padding.right);
            padding.top = json_fields::real(*it, "top", padding.top);
            padding.bottom = json_fields::real(*it, "bottom", padding.bottom);
        }
    }
    childAlignment = textAnchorFromName(json_fields::text(f, "childAlignment", ""), childAlignment);
    childControlWidth = json_fields::boolean(f, "childControlWidth", childControlWidth);
    childControlHeight = json_fields::boolean(f, "childControlHeight", childControlHeight);
    childForceExpandWidth = json_fields::boolean(f, "childForceExpandWidth", childForceExpandWidth);
    enabled(json_fields::boolean(f, "enabled", enabled()));
}

}  // namespace engine
