/*
 * Saves images and videos as files in album folders under one root, and loads pictures from paths.
 * Both kinds of save end in save, which checks permission and content, writes through GalleryFiles
 * and then tells _onSaved. Loading is split in two: decodePicture reads and decodes the file on
 * any thread, and finishPicture turns the result into a usable texture on the main thread. The
 * synchronous load runs both in place; the asynchronous one hands them to _loader as its two
 * steps.
 */
#include "services/gallery/linux/FolderGallery.h"

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/render/ImageCodec.h"
#include "services/Services.h"
#include "services/device/Permissions.h"
#include "services/gallery/GalleryFiles.h"

namespace services {

FolderGallery::FolderGallery(std::string root, std::shared_ptr<ImagePicker> picker)
    : _root(std::move(root)), _picker(std::move(picker)) {}

// A missing permission is requested, but this call still returns Denied; a grant shows when it is
// called again.
GalleryPermission FolderGallery::requestPermission(bool writeAccess) {
    Permissions& permissions = Services::permissions();
    const char* permission = writeAccess ? STORAGE_PERMISSION : READ_PERMISSION;
    if (permissions.hasPermission(permission)) return GalleryPermission::Granted;
    permissions.requestPermission(permission);
    return GalleryPermission::Denied;
}

namespace {

bool storageAllowed(const char* what) {
    if (Services::permissions().hasPermission(FolderGallery::STORAGE_PERMISSION)) return true;
    engine::Log::error(std::string("Gallery: storage permission refused; the ") + what + " was not saved");
    return false;
}

}  // namespace

GalleryPermission FolderGallery::save(const std::vector<uint8_t>& bytes, const std::string& album,
                                      const std::string& pattern, const char* what) {
    if (!storageAllowed(what)) return GalleryPermission::Denied;
    // Also catches an image whose encoding produced no bytes.
    if (bytes.empty()) {
        engine::Log::error(std::string("Gallery: an empty ") + what + " was not saved");
        return GalleryPermission::Denied;
    }
    std::string error;
    auto path = GalleryFiles::writeNew(_root, album, pattern, bytes, error);
    if (!path) {
        engine::Log::error(std::string("Gallery: the ") + what +
                           " was not saved: " + engine::quoteForLog(error, engine::LOG_QUOTE_PATH_BYTES));
        return GalleryPermission::Denied;
    }
    engine::Log::info(std::string("Gallery: saved ") + what + " " +
                      engine::quoteForLog(*path, engine::LOG_QUOTE_PATH_BYTES));
    // Reached only once the file is written, so a listener is not told of failed saves.
    if (_onSaved) _onSaved(*path, bytes, what);
    return GalleryPermission::Granted;
}

GalleryPermission FolderGallery::saveImageToGallery(const engine::Texture& image, const std::string& album,
                                                    const std::string& fileNamePattern) {
    if (image.width() <= 0 || image.height() <= 0) {
        engine::Log::error("Gallery: an empty image was not saved");
        return GalleryPermission::Denied;
    }
    // Checked before encoding, so a refusal costs no JPEG work; save checks again, since videos go
    // straight to it.
    if (!storageAllowed("image")) return GalleryPermission::Denied;
    return save(engine::encodeJpeg(image, JPEG_QUALITY), album, fileNamePattern, "image");
}

GalleryPermission FolderGallery::saveVideoToGallery(const std::vector<uint8_t>& video, const std::string& album,
                                                    const std::string& fileNamePattern) {
    return save(video, album, fileNamePattern, "video");
}

// The size limit is not used at the pick; loading applies the one in ImageLoadOptions.
void FolderGallery::pickImage(const std::string& title, const std::string& mimeType, int, PickCallback onPicked) {
    if (!_picker || !onPicked) return;
    _picker->pick(title, mimeType, std::move(onPicked));
}

// The cap grows with the decoder's pixel budget: a budget of 1,000,000 would give 8,000,000 +
// 67,108,864 = 75,108,864 bytes.
size_t FolderGallery::largestPictureFile() { return engine::DecodeOptions{}.pixelBudget * 8 + (size_t{64} << 20); }

namespace {

// The file read and decoded: any thread may do it. Nothing (with a log line) when it cannot be.
std::shared_ptr<engine::Texture> decodePicture(const std::string& path, const ImageLoadOptions& options) {
    engine::DecodeOptions decode;
    // A negative limit counts as 0: -5 becomes 0, while 2048 stays 2048.
    decode.maxSize = options.maxSize > 0 ? options.maxSize : 0;
    // Whatever made the picture, the user picked it: a huge one comes in smaller, never refused.
    decode.shrinkOverBudget = true;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!GalleryFiles::readRegularFile(path, FolderGallery::largestPictureFile(), bytes, error)) {
        engine::Log::error("Gallery: cannot read the image " + engine::quoteForLog(path) + ": " + error);
        return nullptr;
    }
    return engine::decodeImage(bytes, decode);
}

// The decoded picture made a texture: on the main thread, which owns the GPU.
std::shared_ptr<engine::Texture> finishPicture(std::shared_ptr<engine::Texture> texture, const std::string& path,
                                               const ImageLoadOptions& options) {
    // A failed read arrives here as null and leaves as the placeholder, so the caller still has a
    // texture to show.
    if (!texture) {
        engine::Log::error("Gallery: cannot load the image " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES));
        return engine::Texture::placeholder();
    }
    // Mipmaps are chosen in the constructor, so a new texture is made and takes over the decoded
    // pixels.
    if (options.mipmaps) {
        auto mipmapped =
            std::make_shared<engine::Texture>(texture->width(), texture->height(), texture->format(), true);
        mipmapped->pixels() = std::move(texture->pixels());
        texture = std::move(mipmapped);
    }
    texture->srgb = !options.linearColorSpace;
    texture->name = path;
    // Comes last, once the pixels and the colour space are in place.
    texture->apply();
    return texture;
}

}  // namespace

std::shared_ptr<engine::Texture> FolderGallery::loadImageAtPath(const std::string& path,
                                                                const ImageLoadOptions& options) {
    return finishPicture(decodePicture(path, options), path, options);
}

void FolderGallery::loadImageAtPathAsync(const std::string& path, const ImageLoadOptions& options,
                                         LoadCallback onLoaded) {
    // Both steps hold their own copies of path and options, as the caller's references may be gone
    // before the worker gets to them.
    _loader->load([path, options] { return decodePicture(path, options); },
                  [path, options, onLoaded = std::move(onLoaded)](std::shared_ptr<engine::Texture> texture) {
                      auto finished = finishPicture(std::move(texture), path, options);
                      if (onLoaded) onLoaded(std::move(finished));
                  });
}

}  // namespace services
