#pragma once
// The AR tracking session: its state, the pose of the AR camera in the session's own space, and
// the live camera image the camera background draws. The session tracks while the back camera
// delivers pictures; where the camera is comes from whoever moves the phone (the window's
// keyboard and mouse controls, or a scripted session in headless runs).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/render/Texture.h"

namespace services {

enum class ArSessionState { None, Initializing, Tracking, NotSupported };

const char* toString(ArSessionState state);

struct ArPose {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
};

class ArSession {
public:
    virtual ~ArSession() = default;

    // Starting opens the back camera (Initializing until its first picture, NotSupported when the
    // device has none); stopping closes it (None).
    virtual void start() = 0;
    virtual void stop() = 0;
    // Once per frame, by the session component: the state follows the camera feed. The state
    // changes only here, so one frame sees one state.
    virtual void update() = 0;
    virtual ArSessionState state() const = 0;
    bool isTracking() const { return state() == ArSessionState::Tracking; }

    virtual ArPose cameraPose() const = 0;
    virtual void cameraPose(const ArPose& pose) = 0;

    // The newest camera picture (one texture that keeps showing the newest); nullptr before the first.
    virtual std::shared_ptr<engine::Texture> cameraImage() const = 0;

    // Where the system shows the camera behind the app's picture itself (a browser's AR session
    // that gives the app no camera image), the AR camera leaves its background clear to see
    // through; cameraImage() is then only what a photo holds.
    virtual bool cameraShownBehind() const { return false; }
    // The vertical field of view, in degrees, that the device's own camera has; 0 while the AR
    // camera keeps its own.
    virtual float fieldOfView() const { return 0; }
};

}  // namespace services
