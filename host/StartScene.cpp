#include "host/StartScene.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"

namespace host {

void loadStartScene() {
    if (engine::SceneManager::buildList().empty()) {
        engine::Log::error("The scene build list is empty: nothing to show");
        return;
    }
    const int index = engine::Settings::getInt("scene", 0);
    if (!engine::SceneManager::loadScene(index) && index != 0) engine::SceneManager::loadScene(0);
}

}  // namespace host
