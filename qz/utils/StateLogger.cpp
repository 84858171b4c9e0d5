/*
 * Polls the AR session every frame and logs its state only when it differs from the stored one,
 * which onStart fills and logs first.
 */
#include "qz/utils/StateLogger.h"

#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "services/Services.h"

namespace QZ {

ENGINE_COMPONENT(StateLogger);

void StateLogger::onStart() {
    state = services::Services::arSession().state();
    engine::Log::error(services::toString(state));
}

void StateLogger::update() {
    const services::ArSessionState now = services::Services::arSession().state();
    if (now == state) return;
    state = now;
    engine::Log::error(services::toString(state));
}

}  // namespace QZ
