#pragma once
// A gallery that tests script and inspect: saves are kept in memory (an image's pixels, a video's
// bytes), picks take the queued answers (an empty string is a cancel: nothing is answered), and
// loads hand out the textures set for their paths; a load off the main thread answers at the next
// drain, or, while holdLoads is set, once the test lets it (releaseLoads: as a slow decode would).
#include <deque>
#include <map>

#include "services/gallery/Gallery.h"

namespace services {

class FakeGallery : public Gallery {
public:
    struct SavedImage {
        std::shared_ptr<engine::Texture> image;  // a copy, taken when it was saved
        std::string album, fileNamePattern;
    };
    struct SavedVideo {
        std::vector<uint8_t> bytes;
        std::string album, fileNamePattern;
    };
    struct Pick {
        std::string title, mimeType;
        int maxSize;
    };

    // Script.
    GalleryPermission permission = GalleryPermission::Granted;
    std::deque<std::string> pickAnswers;
    std::map<std::string, std::shared_ptr<engine::Texture>> images;
    bool holdLoads = false;
    // The held loads' answers go to the main-thread queue, in the order they were asked for.
    void releaseLoads();

    // Observations.
    std::vector<SavedImage> savedImages;
    std::vector<SavedVideo> savedVideos;
    std::vector<Pick> picks;
    std::vector<std::pair<std::string, ImageLoadOptions>> loads;  // both kinds
    size_t heldLoads() const { return _held.size(); }
    int permissionRequests = 0;

    GalleryPermission requestPermission(bool writeAccess) override;
    GalleryPermission saveImageToGallery(const engine::Texture& image, const std::string& album,
                                         const std::string& fileNamePattern) override;
    GalleryPermission saveVideoToGallery(const std::vector<uint8_t>& video, const std::string& album,
                                         const std::string& fileNamePattern) override;
    // The answer arrives at the next main-thread drain.
    void pickImage(const std::string& title, const std::string& mimeType, int maxSize, PickCallback onPicked) override;
    std::shared_ptr<engine::Texture> loadImageAtPath(const std::string& path, const ImageLoadOptions& options) override;
    void loadImageAtPathAsync(const std::string& path, const ImageLoadOptions& options, LoadCallback onLoaded) override;

private:
    std::vector<std::function<void()>> _held;
};

}  // namespace services
