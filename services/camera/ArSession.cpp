#include "services/camera/ArSession.h"

#include "services/Services.h"
#include "services/camera/CameraDevice.h"
#include "services/camera/linux/CameraArSession.h"

namespace services {

const char* toString(ArSessionState state) {
    switch (state) {
        case ArSessionState::None: return "None";
        case ArSessionState::Initializing: return "Initializing";
        case ArSessionState::Tracking: return "Tracking";
        case ArSessionState::NotSupported: return "NotSupported";
    }
    return "Unknown";
}

ArSession& Services::arSession() {
    if (auto* session = bound<ArSession>()) return *session;
    bind<ArSession>(std::make_shared<CameraArSession>([] { return &Services::camera(CameraFacing::BACK); }));
    return *bound<ArSession>();
}

}  // namespace services
