/*
 * Answers a photo request by logging an error. The callback is dropped uncalled, so a caller must
 * not wait for it.
 */
#include "services/camera/NoCameraDevice.h"

#include <string>

#include "engine/core/Log.h"

namespace services {

void NoCameraDevice::capturePhoto(TextureCallback) {
    engine::Log::error(std::string("Camera: no photo, the device has no ") +
                       (_facing == CameraFacing::FRONT ? "front" : "back") + " camera");
}

}  // namespace services
