#pragma once
// Where the AR tracking framework's map of a place would be kept, so that a later visit could
// restore the frame in which its photos were placed. Maps are keyed by the photo library's
// session number. The AR framework here cannot save or restore its map, so the manager reports
// itself unsupported and both requests return at once; photos are placed from their stored pose
// alone. A component on the scene object "AR Session", registered as "ARWorldMapManager".
#include <cstdint>
#include <string>

#include "engine/core/Component.h"

class ARWorldMapManager : public engine::Component {
public:
    // The AR framework's session component on the same object, as the scene sets it.
    engine::Component* arSession() const { return m_ARSession; }
    void arSession(engine::Component* session) { m_ARSession = session; }

    bool supported() const { return false; }
    void SaveSessionID(int32_t sessionID);
    void LoadSessionID(int32_t sessionID);
    // The map file of a session: "my_session<id>.worldmap" in the persistent data folder.
    std::string getPath(int32_t id) const;

private:
    engine::Component* m_ARSession = nullptr;
};
