#include "services/camera/ArCamera.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/render/CameraBackground.h"
#include "services/Services.h"
#include "services/camera/ArSession.h"

namespace services {

ENGINE_COMPONENT(ArCamera);

void ArCamera::onStart() {
    _background = getComponent<engine::CameraBackground>();
    if (!_background) _background = sceneObject().addComponent<engine::CameraBackground>();
    follow();
}

void ArCamera::update() { follow(); }

void ArCamera::follow() {
    ArSession& session = Services::arSession();
    const ArPose pose = session.cameraPose();
    transform().localPosition(pose.position);
    transform().localRotation(pose.rotation);
    if (auto image = session.cameraImage(); image && _background && _background->texture() != image)
        _background->texture(std::move(image));
}

}  // namespace services
