#pragma once
// Sits on "AR Session" and writes the AR session's state to the log, at error level, when it
// first becomes active and whenever the state changes after that.
#include "engine/core/Component.h"
#include "services/camera/ArSession.h"

namespace QZ {

class StateLogger : public engine::Component {
public:
    services::ArSessionState state = services::ArSessionState::None;

protected:
    void onStart() override;
    void update() override;
};

}  // namespace QZ
