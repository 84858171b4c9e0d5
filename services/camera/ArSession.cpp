/*
 * Names the session states, with "Unknown" for a value outside the list, and hands out the AR
 * session through boundOrNeutral, with NoArSession as the neutral type.
 */
#include "services/camera/ArSession.h"

#include "engine/core/EnumNames.h"
#include "services/Services.h"
#include "services/camera/NoArSession.h"

ENGINE_ENUM_NAMES(services::ArSessionState, None, Initializing, Tracking, NotSupported);

namespace services {

const char* toString(ArSessionState state) { return engine::enumNameOr(state, "Unknown"); }

ArSession& Services::arSession() {
    return boundOrNeutral<ArSession, NoArSession>("AR session; AR is not supported", 0);
}

}  // namespace services
