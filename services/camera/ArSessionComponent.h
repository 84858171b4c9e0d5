#pragma once
// The session component of the AR scene (on "AR Session"): runs the AR session while it lives
// and moves its state on once per frame.
#include "engine/core/Component.h"

namespace services {

class ArSessionComponent : public engine::Component {
protected:
    void onStart() override;
    void update() override;
    void onDestroy() override;
};

}  // namespace services
