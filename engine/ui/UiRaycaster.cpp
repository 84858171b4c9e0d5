/*
 * Finds the objects under a point by walking a canvas's tree in drawing order and reversing the
 * hits. What the widget groups allow is passed down the walk as one flag. raycastAll visits the
 * canvases from last to first, so joining their lists keeps the front-to-back order.
 */
#include "engine/ui/UiRaycaster.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/WidgetGroup.h"

namespace engine {
namespace {

// Whether the enabled widget groups on this object let raycasts through, given what the groups
// above allow.
bool groupsAllow(const SceneObject& o, bool fromAbove) {
    // Two passes make the order of components irrelevant: first an enabled group that ignores its
    // parents lifts a ban from above, then any enabled group that does not block raycasts imposes
    // one again.
    bool allowed = fromAbove;
    for (const auto& c : o.components()) {
        auto* g = dynamic_cast<const WidgetGroup*>(c.get());
        if (!g || !g->enabled()) continue;
        if (g->ignoreParentGroups()) allowed = true;
    }
    for (const auto& c : o.components()) {
        auto* g = dynamic_cast<const WidgetGroup*>(c.get());
        if (g && g->enabled() && !g->blocksRaycasts()) allowed = false;
    }
    return allowed;
}

bool isTarget(const SceneObject& o) {
    for (const auto& c : o.components()) {
        auto* g = dynamic_cast<const Graphic*>(c.get());
        if (g && g->enabled() && g->raycastTarget()) return true;
    }
    return false;
}

// Drawing order, back to front.
void collect(SceneObject& o, glm::vec2 point, bool raycastsAllowed, std::vector<SceneObject*>& out) {
    // An inactive or destroyed object drops its whole subtree. Missing the rectangle does not:
    // children are still tested, as they may reach outside their parent.
    if (!o.activeSelf() || o.isDestroyed()) return;
    const bool allowed = groupsAllow(o, raycastsAllowed);
    if (allowed && isTarget(o))
        if (auto* r = o.getComponent<UiRect>(); r && r->containsScreenPoint(point)) out.push_back(&o);
    for (Transform* child : o.transform().children()) collect(child->sceneObject(), point, allowed, out);
}

}  // namespace

std::vector<SceneObject*> UiRaycaster::raycast(const Canvas& canvas, glm::vec2 screenPoint) {
    std::vector<SceneObject*> hits;
    SceneObject& root = canvas.sceneObject();
    if (!canvas.enabled() || !root.activeInHierarchy()) return hits;
    bool above = true;
    // The walk starts at the canvas's object, so groups on the objects above it must be taken in
    // here.
    if (SceneObject* p = root.parent()) above = WidgetGroup::allowsRaycasts(*p);
    collect(root, screenPoint, above, hits);
    std::reverse(hits.begin(), hits.end());
    return hits;
}

std::vector<SceneObject*> UiRaycaster::raycastAll(glm::vec2 screenPoint) {
    std::vector<SceneObject*> hits;
    auto canvases = Canvas::all();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        auto more = raycast(**it, screenPoint);
        hits.insert(hits.end(), more.begin(), more.end());
    }
    return hits;
}

}  // namespace engine
