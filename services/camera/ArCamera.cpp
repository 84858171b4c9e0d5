/*
 * Copies the AR session's state onto the scene camera, once at start and again each frame: the
 * pose goes to the transform, the field of view and clear settings to the Camera, the picture to
 * the CameraBackground. The camera's own settings are saved when an override begins and put back
 * when it ends.
 */
#include "services/camera/ArCamera.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBackground.h"
#include "services/Services.h"
#include "services/camera/ArSession.h"

namespace services {

ENGINE_COMPONENT(ArCamera);

void ArCamera::onStart() {
    _background = getComponent<engine::CameraBackground>();
    if (!_background) _background = sceneObject().addComponent<engine::CameraBackground>();
    _camera = getComponent<engine::Camera>();
    follow();
}

void ArCamera::update() { follow(); }

void ArCamera::follow() {
    ArSession& session = Services::arSession();
    const ArPose pose = session.cameraPose();
    transform().localPosition(pose.position);
    transform().localRotation(pose.rotation);
    seeAsTheSessionSays(session.fieldOfView(), session.cameraShownBehind());
    // A null image leaves the last texture in place, and an unchanged one is not set again.
    if (auto image = session.cameraImage(); image && _background && _background->texture() != image)
        _background->texture(std::move(image));
}

void ArCamera::seeAsTheSessionSays(float fieldOfView, bool shownBehind) {
    if (!_camera) return;
    if (fieldOfView > 0) {
        // Saved on the first overriding frame alone: after that the camera holds the session's
        // angle, and saving it would lose the camera's own.
        if (!_fieldOfViewOverridden) _ownFieldOfView = _camera->fieldOfView();
        _fieldOfViewOverridden = true;
        _camera->fieldOfView(fieldOfView);
    } else if (_fieldOfViewOverridden) {
        _fieldOfViewOverridden = false;
        _camera->fieldOfView(_ownFieldOfView);
    }
    // Passing this line only on a change keeps the saved clear settings from being overwritten by
    // the transparent ones set below.
    if (shownBehind == _seeingThrough) return;
    _seeingThrough = shownBehind;
    // The background keeps its picture (a photo still copies it); it is only not drawn.
    if (_background) _background->enabled(!shownBehind);
    if (shownBehind) {
        _ownClearFlags = static_cast<int>(_camera->clearFlags());
        _ownBackgroundColor = _camera->backgroundColor();
        _camera->clearFlags(engine::CameraClearFlags::SolidColor);
        _camera->backgroundColor({0, 0, 0, 0});
    } else {
        _camera->clearFlags(static_cast<engine::CameraClearFlags>(_ownClearFlags));
        _camera->backgroundColor(_ownBackgroundColor);
    }
}

}  // namespace services
