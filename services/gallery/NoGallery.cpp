/*
 * Stands in for a gallery where there is none: saves log an error and report Denied, a pick ends
 * without an answer, and both loads share one path that logs and yields the placeholder texture.
 */
#include "services/gallery/NoGallery.h"

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"

namespace services {

GalleryPermission NoGallery::saveImageToGallery(const engine::Texture&, const std::string& album, const std::string&) {
    engine::Log::error("Gallery: there is none; the image was not saved to " + engine::quoteForLog(album));
    return GalleryPermission::Denied;
}

GalleryPermission NoGallery::saveVideoToGallery(const std::vector<uint8_t>&, const std::string& album,
                                                const std::string&) {
    engine::Log::error("Gallery: there is none; the video was not saved to " + engine::quoteForLog(album));
    return GalleryPermission::Denied;
}

// The callback is dropped uncalled, which is how a cancelled pick looks to the caller.
void NoGallery::pickImage(const std::string&, const std::string&, int, PickCallback) {
    engine::Log::info("Gallery: no picture chosen");
}

std::shared_ptr<engine::Texture> NoGallery::loadImageAtPath(const std::string& path, const ImageLoadOptions&) {
    engine::Log::error("Gallery: cannot load the image " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) +
                       ", there is no gallery");
    return engine::Texture::placeholder();
}

void NoGallery::loadImageAtPathAsync(const std::string& path, const ImageLoadOptions& options, LoadCallback onLoaded) {
    auto texture = loadImageAtPath(path, options);
    // The answer is posted rather than called here, so onLoaded runs from the main-thread queue
    // even though the texture is already known.
    if (onLoaded) engine::MainThread::post([onLoaded = std::move(onLoaded), texture] { onLoaded(texture); });
}

}  // namespace services
