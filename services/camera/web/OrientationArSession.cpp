#include "services/camera/web/OrientationArSession.h"

#include <emscripten/emscripten.h>

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "services/camera/DeviceOrientation.h"

namespace services {
namespace {

// Listens to the device's orientation: the absolute readings (against north, no drift) where the
// browser sends them, else the relative ones; readings without angles (a desktop browser's empty
// ones) are none. Where the browser asks the user first (DeviceOrientationEvent.requestPermission,
// which iOS answers only from a user's gesture), the first tap or click asks, once; the listeners
// are there from the start, and added again once allowed, for browsers that send only to those
// added after.
EM_JS(void, pageListenToOrientation, (), {
    if (typeof window === "undefined" || typeof DeviceOrientationEvent === "undefined") return;
    if (Module.ormalineOrientation) return;
    const state = Module.ormalineOrientation = {absolute: false};
    const send = (e, absolute) => {
        if (e.alpha == null || e.beta == null || e.gamma == null) return;
        if (absolute) state.absolute = true;
        else if (state.absolute) return;
        const angle = screen.orientation && typeof screen.orientation.angle === "number" ? screen.orientation.angle
                      : typeof window.orientation === "number" ? window.orientation : 0;
        _ormaline_device_orientation(e.alpha, e.beta, e.gamma, angle);
    };
    const onAbsolute = (e) => send(e, true);
    const onRelative = (e) => send(e, false);
    const listen = () => {
        window.removeEventListener("deviceorientationabsolute", onAbsolute);
        window.removeEventListener("deviceorientation", onRelative);
        window.addEventListener("deviceorientationabsolute", onAbsolute);
        window.addEventListener("deviceorientation", onRelative);
    };
    listen();
    if (typeof DeviceOrientationEvent.requestPermission !== "function") return;
    const ask = () => {
        window.removeEventListener("touchend", ask, true);
        window.removeEventListener("click", ask, true);
        DeviceOrientationEvent.requestPermission().then((answer) => {
            if (answer === "granted") listen();
            else console.log("The device's orientation was refused: the view stays where it is");
        }, (error) => console.log("The device's orientation cannot be asked for: " + error));
    };
    window.addEventListener("touchend", ask, true);
    window.addEventListener("click", ask, true);
});

OrientationArSession* currentOrientationSession = nullptr;

}  // namespace

OrientationArSession::OrientationArSession(std::shared_ptr<ArSession> inner) : _inner(std::move(inner)) {
    currentOrientationSession = this;
    pageListenToOrientation();
}

OrientationArSession::~OrientationArSession() {
    if (currentOrientationSession == this) currentOrientationSession = nullptr;
}

void OrientationArSession::reading(float alpha, float beta, float gamma, float screenAngle) {
    if (!std::isfinite(alpha) || !std::isfinite(beta) || !std::isfinite(gamma) || !std::isfinite(screenAngle)) return;
    const glm::quat rotation = cameraRotationFromDevice(alpha, beta, gamma, screenAngle);
    if (!_haveStart) {
        _startHeading = headingOf(rotation);
        _haveStart = true;
        engine::Log::info("AR session: the view follows the device's orientation, its heading from " +
                          std::to_string(static_cast<int>(std::lround(_startHeading))) + " degrees");
    }
    _rotation = relativeToHeading(rotation, _startHeading);
    _fresh = true;
}

void OrientationArSession::update() {
    _inner->update();
    if (!_fresh) return;
    _fresh = false;
    ArPose pose = _inner->cameraPose();
    pose.rotation = _rotation;
    _inner->cameraPose(pose);
}

}  // namespace services

extern "C" EMSCRIPTEN_KEEPALIVE void ormaline_device_orientation(double alpha, double beta, double gamma,
                                                                 double screenAngle) {
    if (services::currentOrientationSession)
        services::currentOrientationSession->reading(static_cast<float>(alpha), static_cast<float>(beta), static_cast<float>(gamma),
                                   static_cast<float>(screenAngle));
}
