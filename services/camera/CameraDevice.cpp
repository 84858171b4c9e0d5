/*
 * Names a camera's facing and looks up the device for it, with NoCameraDevice as the neutral type.
 */
#include "services/camera/CameraDevice.h"

#include "services/camera/NoCameraDevice.h"

namespace services {

const char* toString(CameraFacing facing) { return facing == CameraFacing::FRONT ? "Front" : "Back"; }

CameraDevice& Services::camera(CameraFacing facing) {
    const char* what =
        facing == CameraFacing::FRONT ? "front camera; the device has none" : "back camera; the device has none";
    // The last argument is the facing that NoCameraDevice's constructor needs.
    return boundOrNeutral<CameraDevice, NoCameraDevice>(what, static_cast<int>(facing), facing);
}

}  // namespace services
