#pragma once
// The AR camera (on "Main Camera"): each frame it stands where the AR session says the phone is,
// and its camera background shows the session's newest camera picture. A camera background is
// added when the object has none.
#include "engine/core/Component.h"

namespace engine {
class CameraBackground;
}

namespace services {

class ArCamera : public engine::Component {
protected:
    void onStart() override;
    void update() override;

private:
    void follow();
    engine::CameraBackground* _background = nullptr;
};

}  // namespace services
