/*
 * Folds the settings of the widget groups on an object and its ancestors into one answer. The
 * three static queries share one upward walk and differ in their visitor, whose result tells the
 * walk whether to go on. No result is kept, so each query walks the parents afresh.
 */
#include "engine/ui/WidgetGroup.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"

namespace engine {
namespace {

// Visits the enabled groups from object upwards until one that ignores its parents; stops
// early when visit returns false.
template <class F> void forEachGroup(const SceneObject& object, F&& visit) {
    for (const SceneObject* o = &object; o; o = o->parent()) {
        bool last = false;
        for (const auto& c : o->components()) {
            auto* g = dynamic_cast<const WidgetGroup*>(c.get());
            if (!g || !g->enabled()) continue;
            if (!visit(*g)) return;
            // The walk ends after this object's remaining components, so another group beside the
            // ignoring one still counts.
            last = last || g->ignoreParentGroups();
        }
        if (last) return;
    }
}

}  // namespace

ENGINE_COMPONENT(WidgetGroup);

void WidgetGroup::alpha(float a) { _alpha = std::clamp(a, 0.0f, 1.0f); }

float WidgetGroup::combinedAlpha(const SceneObject& object) {
    float alpha = 1;
    forEachGroup(object, [&](const WidgetGroup& g) {
        alpha *= g.alpha();
        // At 0 no further factor matters; two groups of 0.5 give 0.25 and the walk goes on.
        return alpha > 0;
    });
    return alpha;
}

bool WidgetGroup::allowsInteraction(const SceneObject& object) {
    bool allowed = true;
    // The assignment is also the result: the first group that refuses ends the walk with allowed
    // false.
    forEachGroup(object, [&](const WidgetGroup& g) { return allowed = g.interactable(); });
    return allowed;
}

bool WidgetGroup::allowsRaycasts(const SceneObject& object) {
    bool allowed = true;
    forEachGroup(object, [&](const WidgetGroup& g) { return allowed = g.blocksRaycasts(); });
    return allowed;
}

void WidgetGroup::readFields(const nlohmann::json& f) {
    // Through the setter, so 1.5 is stored as 1.
    alpha(json_fields::real(f, "alpha", _alpha));
    _interactable = json_fields::boolean(f, "interactable", _interactable);
    _blocksRaycasts = json_fields::boolean(f, "blocksRaycasts", _blocksRaycasts);
    _ignoreParentGroups = json_fields::boolean(f, "ignoreParentGroups", _ignoreParentGroups);
}

}  // namespace engine
