/*
 * Reads the rendered screen back from the GPU and saves it as an image, either on request during a
 * run or at its end when the setting names a path. Failures are logged and returned, never thrown
 * from here.
 */
#include "host/Screenshot.h"

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/Settings.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/RenderTarget.h"

namespace host {

bool writeScreenshot(const std::string& path) {
    engine::GpuContext* gpu = engine::GpuContext::current();
    // A context whose screen width is still zero has no picture to read back, so it is treated
    // like a missing one.
    if (!gpu || gpu->screenWidth() == 0) {
        engine::Log::error("Cannot write the screenshot " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) +
                           ": nothing was rendered (no GPU context)");
        return false;
    }
    const std::shared_ptr<engine::Texture> frame = engine::Graphics::readBack(nullptr, engine::TextureFormat::RGB24);
    if (!frame || !engine::saveImageFile(*frame, path)) {
        engine::Log::error("Cannot write the screenshot " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES));
        return false;
    }
    engine::Log::info("Screenshot written: " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) + " (" +
                      std::to_string(frame->width()) + " x " + std::to_string(frame->height()) + ")");
    return true;
}

int finishRun(int exitCode) {
    // An unset or empty setting leaves the exit code alone; a failed write replaces it, even a
    // restart's 3.
    if (auto path = engine::Settings::find("screenshot"); path && !path->empty())
        if (!writeScreenshot(*path)) return 1;
    return exitCode;
}

}  // namespace host
