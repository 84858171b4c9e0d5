/*
 * Ties the AR session's start, per-frame update and stop to the life of this component.
 */
#include "services/camera/ArSessionComponent.h"

#include "engine/core/Templates.h"
#include "services/Services.h"
#include "services/camera/ArSession.h"

namespace services {

ENGINE_COMPONENT(ArSessionComponent);

void ArSessionComponent::onStart() {
    Services::arSession().start();
    // Without this a camera that is already live would count as Tracking one update later.
    Services::arSession().update();
}

void ArSessionComponent::update() { Services::arSession().update(); }

void ArSessionComponent::onDestroy() { Services::arSession().stop(); }

}  // namespace services
