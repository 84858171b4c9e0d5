#include "services/camera/CameraDevice.h"

#include "engine/core/Settings.h"
#include "services/camera/linux/FfmpegCamera.h"

namespace services {

const char* toString(CameraFacing facing) { return facing == CameraFacing::FRONT ? "Front" : "Back"; }

CameraDevice& Services::camera(CameraFacing facing) {
    const int key = static_cast<int>(facing);
    if (auto* camera = bound<CameraDevice>(key)) return *camera;
    const char* setting = facing == CameraFacing::FRONT ? "front-camera" : "camera";
    bind<CameraDevice>(std::make_shared<FfmpegCamera>(parseCameraSource(engine::Settings::get(setting, "test"), facing)), key);
    return *bound<CameraDevice>(key);
}

}  // namespace services
