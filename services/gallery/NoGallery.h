#pragma once
// A device without a gallery: access is refused, nothing is saved (each refusal logged), a pick
// is cancelled and an image path gives the 2 x 2 placeholder.
#include "services/gallery/Gallery.h"

namespace services {

class NoGallery : public Gallery {
public:
    GalleryPermission requestPermission(bool) override { return GalleryPermission::Denied; }
    GalleryPermission saveImageToGallery(const engine::Texture&, const std::string& album, const std::string&) override;
    GalleryPermission saveVideoToGallery(const std::vector<uint8_t>&, const std::string& album,
                                         const std::string&) override;
    void pickImage(const std::string&, const std::string&, int, PickCallback) override;
    std::shared_ptr<engine::Texture> loadImageAtPath(const std::string& path, const ImageLoadOptions& options) override;
    void loadImageAtPathAsync(const std::string& path, const ImageLoadOptions& options, LoadCallback onLoaded) override;
};

}  // namespace services
