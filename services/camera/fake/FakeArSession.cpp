/*
 * Counts each start and stop; a start changes the state from None alone, so one set beforehand
 * survives.
 */
#include "services/camera/fake/FakeArSession.h"

namespace services {

void FakeArSession::start() {
    ++startCount;
    if (_state == ArSessionState::None) _state = ArSessionState::Initializing;
}

void FakeArSession::stop() {
    ++stopCount;
    _state = ArSessionState::None;
}

}  // namespace services
