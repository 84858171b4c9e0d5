/*
 * Loads the scene chosen by the settings, falling back to the default one when that load fails.
 */
#include "host/StartScene.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "qz/assets/Manifest.h"

namespace host {

void loadStartScene() {
    if (engine::SceneManager::buildList().empty()) {
        engine::Log::error("The scene build list is empty: nothing to show");
        return;
    }
    const int index = engine::Settings::getInt("scene", Manifest::Scene::init);
    // The second test avoids retrying the default scene when it was itself the one that failed.
    if (!engine::SceneManager::loadScene(index) && index != Manifest::Scene::init)
        engine::SceneManager::loadScene(Manifest::Scene::init);
}

}  // namespace host
