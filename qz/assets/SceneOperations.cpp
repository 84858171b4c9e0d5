/*
 * Performs the unload once, on the first advance; later calls return at once.
 */
#include "qz/assets/SceneOperations.h"

namespace QZ::Utils::Assets {

void SceneUnloadOperation::advance() {
    if (_done) return;
    engine::SceneManager::unloadScene(engine::SceneManager::sceneByBuildIndex(_buildIndex));
    _done = true;
}

}  // namespace QZ::Utils::Assets
