/*
 * Checks that a built screen holds the widgets other layers look up in it by name. The screen's
 * path selects a table, and each entry is searched for below the root; one that is absent, or
 * hidden when it must start shown, is logged and returned.
 */
#include "app/TemplateWidgets.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "qz/assets/Manifest.h"

namespace {

// Depth first, hidden objects included; shown says whether every object on the way is active.
const engine::SceneObject* findBelow(const engine::SceneObject& object, std::string_view name, bool& shown) {
    for (const engine::Transform* child : object.transform().children()) {
        const engine::SceneObject& below = child->sceneObject();
        // Each child gets its own flag, so a hidden branch does not mark its siblings hidden; the
        // caller's flag changes only on a match.
        bool belowShown = shown && below.activeSelf();
        if (below.name() == name) {
            shown = belowShown;
            return &below;
        }
        if (const engine::SceneObject* found = findBelow(below, name, belowShown)) {
            shown = belowShown;
            return found;
        }
    }
    return nullptr;
}

}  // namespace

std::span<const TemplateWidget> widgetsFoundElsewhere(std::string_view templatePath) {
    if (templatePath == Manifest::Screen::ScreenGameplay || templatePath == Manifest::Screen::ScreenGameplayLandscape)
        return HudWidgets::SCREEN_GAMEPLAY;
    // With an empty table checkTemplateWidgets has nothing to look for and returns an empty list.
    return {};
}

std::vector<std::string> checkTemplateWidgets(const engine::SceneObject& root, std::string_view screen,
                                              std::span<const TemplateWidget> table) {
    std::vector<std::string> missing;
    for (const TemplateWidget& widget : table) {
        bool shown = true;
        const engine::SceneObject* found = findBelow(root, widget.name, shown);
        // A hidden widget passes when its entry does not ask for it to be active at start.
        if (found && (shown || !widget.activeAtStart)) continue;
        missing.emplace_back(widget.name);
        engine::Log::error(std::string(screen) + ": the template " +
                           (found ? "holds \"" + std::string(widget.name) + "\" hidden; it must start shown"
                                  : "lacks \"" + std::string(widget.name) + "\""));
    }
    return missing;
}
