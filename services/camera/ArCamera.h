#pragma once
// The AR camera (on "Main Camera"): each frame it stands where the AR session says the phone is,
// and its camera background shows the session's newest camera picture. A camera background is
// added when the object has none. Where the session says so, the camera sees with the device
// camera's field of view, and leaves its background clear where the system shows the camera
// behind the app's picture; both go back to the camera's own once the session stops saying so.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {
class Camera;
class CameraBackground;
}  // namespace engine

namespace services {

class ArCamera : public engine::Component {
protected:
    void onStart() override;
    void update() override;

private:
    void follow();
    void seeAsTheSessionSays(float fieldOfView, bool shownBehind);
    engine::CameraBackground* _background = nullptr;
    engine::Camera* _camera = nullptr;
    // The camera's own settings while the session overrides them.
    float _ownFieldOfView = 0;
    bool _fieldOfViewOverridden = false;
    bool _seeingThrough = false;
    int _ownClearFlags = 0;
    glm::vec4 _ownBackgroundColor{0};
};

}  // namespace services
