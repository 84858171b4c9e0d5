#include "photos/ARWorldMapManager.h"

#include "engine/core/Templates.h"
#include "engine/storage/DataFolders.h"

ENGINE_COMPONENT(ARWorldMapManager);

// Nothing to keep or restore while the framework has no map of its own to hand over.
void ARWorldMapManager::SaveSessionID(int32_t) {}
void ARWorldMapManager::LoadSessionID(int32_t) {}

services::ArSessionComponent* ARWorldMapManager::arSession() const {
    return m_ARSession ? m_ARSession : getComponent<services::ArSessionComponent>();
}

std::string ARWorldMapManager::getPath(int32_t id) const {
    return engine::DataFolders::join(engine::DataFolders::persistent(),
                                     "my_session" + std::to_string(id) + ".worldmap");
}
