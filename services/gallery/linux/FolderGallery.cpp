#include "services/gallery/linux/FolderGallery.h"

#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"
#include "services/Services.h"
#include "services/device/Permissions.h"
#include "services/gallery/GalleryFiles.h"
#include "services/gallery/linux/DesktopPicker.h"
#include "services/gallery/linux/ScriptedPicker.h"

namespace services {

FolderGallery::FolderGallery(std::string root, std::shared_ptr<ImagePicker> picker)
    : _root(std::move(root)), _picker(std::move(picker)) {}

std::shared_ptr<ImagePicker> FolderGallery::pickerFor(bool window, const std::string& standingPick,
                                                      std::function<void()> askForDrop) {
    if (!window || !standingPick.empty()) return std::make_shared<ScriptedPicker>(standingPick);
    return desktopPicker(std::move(askForDrop));
}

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
    if (bytes.empty()) {
        engine::Log::error(std::string("Gallery: an empty ") + what + " was not saved");
        return GalleryPermission::Denied;
    }
    std::string error;
    auto path = GalleryFiles::writeNew(_root, album, pattern, bytes, error);
    if (!path) {
        engine::Log::error(std::string("Gallery: the ") + what + " was not saved: " + error);
        return GalleryPermission::Denied;
    }
    engine::Log::info(std::string("Gallery: saved ") + what + " " + *path);
    return GalleryPermission::Granted;
}

GalleryPermission FolderGallery::saveImageToGallery(const engine::Texture& image, const std::string& album,
                                                    const std::string& fileNamePattern) {
    if (image.width() <= 0 || image.height() <= 0) {
        engine::Log::error("Gallery: an empty image was not saved");
        return GalleryPermission::Denied;
    }
    if (!storageAllowed("image")) return GalleryPermission::Denied;
    return save(engine::encodeJpeg(image, JPEG_QUALITY), album, fileNamePattern, "image");
}

GalleryPermission FolderGallery::saveVideoToGallery(const std::vector<uint8_t>& video, const std::string& album,
                                                    const std::string& fileNamePattern) {
    return save(video, album, fileNamePattern, "video");
}

void FolderGallery::pickImage(const std::string& title, const std::string& mimeType, int, PickCallback onPicked) {
    if (!_picker || !onPicked) return;
    _picker->pick(title, mimeType, std::move(onPicked));
}

std::shared_ptr<engine::Texture> FolderGallery::loadImageAtPath(const std::string& path,
                                                                const ImageLoadOptions& options) {
    engine::DecodeOptions decode;
    decode.maxSize = options.maxSize > 0 ? options.maxSize : 0;
    // Whatever made the picture, the user picked it: a huge one comes in smaller, never refused.
    decode.shrinkOverBudget = true;
    auto texture = engine::loadImageFile(path, decode);
    if (!texture) {
        engine::Log::error("Gallery: cannot load the image " + path);
        return engine::Texture::placeholder();
    }
    if (options.mipmaps) {
        auto mipmapped =
            std::make_shared<engine::Texture>(texture->width(), texture->height(), texture->format(), true);
        mipmapped->pixels() = std::move(texture->pixels());
        texture = std::move(mipmapped);
    }
    texture->srgb = !options.linearColorSpace;
    texture->name = path;
    texture->apply();
    return texture;
}

}  // namespace services
