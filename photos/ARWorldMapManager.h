#pragma once
// Where the AR tracking framework's map of a place would be kept, so that a later visit could
// restore the frame in which its photos were placed. Maps are keyed by the photo library's
// session number. The AR framework here cannot save or restore its map, so the manager reports
// itself unsupported and both requests return at once; photos are placed from their stored pose
// alone. A component on the scene object "AR Session", registered as "ARWorldMapManager".
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "services/camera/ArSessionComponent.h"

class ARWorldMapManager : public engine::Component {
public:
    // The AR framework's session component: the one set, else the one on this same object.
    services::ArSessionComponent* arSession() const;
    void arSession(services::ArSessionComponent* session) { m_ARSession = session; }

    bool supported() const { return false; }
    void SaveSessionID(int32_t sessionID);
    void LoadSessionID(int32_t sessionID);
    // The map file of a session: "my_session<id>.worldmap" in the persistent data folder.
    std::string getPath(int32_t id) const;

private:
    services::ArSessionComponent* m_ARSession = nullptr;
};
