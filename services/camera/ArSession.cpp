#include "services/camera/ArSession.h"

#include "engine/core/EnumNames.h"
#include "services/Services.h"
#include "services/camera/CameraDevice.h"
#include "services/camera/linux/CameraArSession.h"

ENGINE_ENUM_NAMES(services::ArSessionState, None, Initializing, Tracking, NotSupported);

namespace services {

const char* toString(ArSessionState state) { return engine::enumNameOr(state, "Unknown"); }

ArSession& Services::arSession() {
    if (auto* session = bound<ArSession>()) return *session;
    bind<ArSession>(std::make_shared<CameraArSession>([] { return &Services::camera(CameraFacing::BACK); }));
    return *bound<ArSession>();
}

}  // namespace services
