#pragma once
// The device gallery: albums of pictures and videos the user keeps outside the app. Saving puts
// an image (as JPEG) or a video's bytes into an album under a file-name pattern whose "{0}" the
// gallery fills so that no existing file is ever replaced. Picking asks the user for one image
// and answers with its path on the main thread (nothing at all when the user cancels). A picked
// picture is read as a regular file only: a FIFO or a device would never end.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace services {

enum class GalleryPermission { Denied, Granted, ShouldAsk };

const char* toString(GalleryPermission permission);

struct ImageLoadOptions {
    int maxSize = -1;  // longest side; -1 for the image as it is, larger ones are downscaled
    bool mipmaps = false;
    bool linearColorSpace = false;  // false: the pixels are sRGB
};

class Gallery {
public:
    using PickCallback = std::function<void(const std::string& path)>;
    using LoadCallback = std::function<void(std::shared_ptr<engine::Texture> texture)>;
    virtual ~Gallery() = default;

    // Asks for access to the gallery (writeAccess: saving too) and answers what the user allows.
    virtual GalleryPermission requestPermission(bool writeAccess) = 0;

    // Granted when the file was written; Denied when storage access is refused or the file
    // cannot be written (a log line says which).
    virtual GalleryPermission saveImageToGallery(const engine::Texture& image, const std::string& album,
                                                 const std::string& fileNamePattern) = 0;
    virtual GalleryPermission saveVideoToGallery(const std::vector<uint8_t>& video, const std::string& album,
                                                 const std::string& fileNamePattern) = 0;

    // title and mimeType ("image/*") are shown by the chooser where it can; maxSize is accepted
    // for callers that pass one and does not change the answer (a path).
    virtual void pickImage(const std::string& title, const std::string& mimeType, int maxSize,
                           PickCallback onPicked) = 0;

    // The image at path as a texture (readable on the CPU); a 2 × 2 placeholder and a log line
    // when it cannot be read.
    virtual std::shared_ptr<engine::Texture> loadImageAtPath(const std::string& path,
                                                             const ImageLoadOptions& options = {}) = 0;
    // The same without holding up the frame loop: a huge picture takes many seconds to read, so
    // the file is read and decoded off the main thread, and onLoaded gets the texture (or the
    // placeholder) at a later main-thread drain, never during this call.
    virtual void loadImageAtPathAsync(const std::string& path, const ImageLoadOptions& options,
                                      LoadCallback onLoaded) = 0;
};

}  // namespace services
