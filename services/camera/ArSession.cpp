#include "services/camera/ArSession.h"

#include "services/Services.h"
#include "services/camera/NoArSession.h"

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
    return boundOrNeutral<ArSession, NoArSession>("AR session; AR is not supported", 0);
}

}  // namespace services
