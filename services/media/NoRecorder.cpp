/*
 * Lets a caller draw frames as usual into one render target, made on first use, and reports the
 * failure only on finishing.
 */
#include "services/media/NoRecorder.h"

#include "engine/core/Log.h"
#include "engine/render/RenderTarget.h"

namespace services {

std::shared_ptr<engine::RenderTarget> NoRecorder::acquireFrame() {
    if (!_target) _target = std::make_shared<engine::RenderTarget>(_settings.width, _settings.height, 0);
    return _target;
}

void NoRecorder::finishWriting() {
    // Repeated calls log the failure once.
    if (_finished) return;
    _finished = true;
    engine::Log::error("Recording failed: this device cannot record video");
}

}  // namespace services
