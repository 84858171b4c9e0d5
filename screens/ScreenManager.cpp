/*
 * Keeps the list of open screens, identified by template path, and a pointer to the current one.
 * Opening first looks for the path in that list and builds from the template only when it is
 * absent; closing takes the screen off the list before its object is destroyed. Front order is the
 * sibling order under the canvas, which _setCurrentScreen changes and closeScreen reads to find
 * the next current screen. All state is static, and init has to supply the canvas before a screen
 * can be built.
 */
#include "screens/ScreenManager.h"

#include <algorithm>

#include "app/TemplateWidgets.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/ui/Canvas.h"
#include "screens/ScreenBase.h"

using engine::Log;

void ScreenManager::init(engine::Canvas* pCanvas) { _canvas = pCanvas; }

ScreenBase* ScreenManager::_findOpen(std::string_view pScreen) {
    for (auto it = _openScreens.rbegin(); it != _openScreens.rend(); ++it)
        if ((*it)->screen == pScreen) return *it;
    return nullptr;
}

bool ScreenManager::isScreenOpen(std::string_view pScreen) { return _findOpen(pScreen) != nullptr; }

void ScreenManager::openScreen(std::string_view pScreen) {
    if (ScreenBase* open = _findOpen(pScreen)) {
        if (open == _currentScreen) {
            Log::info("[ScreenManager](OpenScreen) screen already open, and active -- exiting.");
            return;
        }
        Log::info("[ScreenManager](OpenScreen) screen already open -- setting active.");
        _setCurrentScreen(open);
        return;
    }
    if (!_canvas) {
        Log::info(
            "[ScreenManager](OpenScreen) ScreenManager canvas is NULL! you need to call ScreenManager.init(pCanvas) in "
            "main.");
        return;
    }
    _buildScreen(pScreen);
}

void ScreenManager::_buildScreen(std::string_view pScreen) {
    const std::string path(pScreen);
    // Built straight under the canvas, so the template's own layout is kept as authored.
    engine::SceneObject* built = engine::Templates::instantiate(path, &_canvas->sceneObject());
    if (!built) {
        Log::info("[ScreenManager](_buildScreen) cannot build screen " + path + ": no such template.");
        return;
    }
    auto* screenBase = built->getComponent<ScreenBase>();
    if (!screenBase) {
        Log::info("[ScreenManager](_buildScreen) template " + path + " has no screen component.");
        // The object is already under the canvas, so it has to be removed again or it would stay
        // there unregistered.
        engine::SceneObject::destroy(built);
        return;
    }
    // What other layers find in this template by name, checked as built: once the screen runs,
    // the world may already have hidden what it found.
    checkTemplateWidgets(*built, path, widgetsFoundElsewhere(path));
    // The path is the key _findOpen compares, so it is set before the screen is listed. Listing
    // and making current come before open(), so that code run by open() already finds this screen
    // in the registry.
    screenBase->screen = path;
    _openScreens.push_back(screenBase);
    _setCurrentScreen(screenBase);
    screenBase->open();
    Log::info("[ScreenManager](_buildScreen) opening screen: " + path);
}

void ScreenManager::_setCurrentScreen(ScreenBase* pScreen) {
    _currentScreen = pScreen;
    if (pScreen) pScreen->transform().setAsLastSibling();
}

void ScreenManager::closeScreen(std::string_view pScreen) {
    ScreenBase* open = _findOpen(pScreen);
    if (!open) {
        Log::info("[ScreenManager](closeScreen) screen " + std::string(pScreen) + " is not open or close. ");
        return;
    }
    _closeScreenBase(open);
    // The closed screen is destroyed at the end of the frame, so it still counts among the
    // canvas's children here: the one before it is the screen beneath.
    if (!_canvas) return;
    const engine::SceneObject& canvas = _canvas->sceneObject();
    const size_t children = canvas.childCount();
    if (children > 1)
        if (auto* beneath = canvas.child(children - 2)->getComponent<ScreenBase>()) _setCurrentScreen(beneath);
}

void ScreenManager::_closeScreenBase(ScreenBase* pScreenBase) {
    std::erase(_openScreens, pScreenBase);
    // An object already marked as destroyed is only taken off the list, not destroyed twice.
    if (pScreenBase->sceneObject().isDestroyed()) {
        Log::info("[ScreenManager](closeScreen) screen " + pScreenBase->screen + " is not open or close. ");
        return;
    }
    engine::SceneObject::destroy(&pScreenBase->sceneObject());
    Log::info("[ScreenManager](closeScreen) screen " + pScreenBase->screen + " closed ");
}

void ScreenManager::closeAllScreens() {
    // Iterates over a copy because _closeScreenBase erases from _openScreens, which would
    // invalidate the loop's iterators.
    _screensToClose = _openScreens;
    for (ScreenBase* screen : _screensToClose) _closeScreenBase(screen);
    _screensToClose.clear();
}

void ScreenManager::update(float) {}

// Works for a screen already taken off the list by closing; a different current screen is left
// alone.
void ScreenManager::_forget(ScreenBase* pScreen) {
    std::erase(_openScreens, pScreen);
    if (_currentScreen == pScreen) _currentScreen = nullptr;
}
