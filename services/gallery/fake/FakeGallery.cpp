/*
 * Plays back scripted answers and records the calls made, so a test can set the outcome first and
 * check the arguments afterwards. Saves are recorded only under Granted; picks and loads are
 * recorded before an answer is looked up, whatever it turns out to be. Asynchronous answers go
 * through the main-thread queue and so need a drain to arrive.
 */
#include "services/gallery/fake/FakeGallery.h"

#include "engine/core/MainThread.h"

namespace services {

GalleryPermission FakeGallery::requestPermission(bool) {
    ++permissionRequests;
    return permission;
}

GalleryPermission FakeGallery::saveImageToGallery(const engine::Texture& image, const std::string& album,
                                                  const std::string& fileNamePattern) {
    if (permission != GalleryPermission::Granted) return permission;
    // A texture of its own, so later changes to the caller's image leave the record as it was.
    auto copy = std::make_shared<engine::Texture>(image.width(), image.height(), image.format());
    copy->pixels() = image.pixels();
    savedImages.push_back({copy, album, fileNamePattern});
    return permission;
}

GalleryPermission FakeGallery::saveVideoToGallery(const std::vector<uint8_t>& video, const std::string& album,
                                                  const std::string& fileNamePattern) {
    if (permission != GalleryPermission::Granted) return permission;
    savedVideos.push_back({video, album, fileNamePattern});
    return permission;
}

void FakeGallery::pickImage(const std::string& title, const std::string& mimeType, int maxSize, PickCallback onPicked) {
    picks.push_back({title, mimeType, maxSize});
    if (pickAnswers.empty()) return;
    std::string answer = pickAnswers.front();
    pickAnswers.pop_front();
    // The answer is used up even when nothing is posted: with "" and "/a.png" queued, the first
    // pick stays silent and the second gets "/a.png".
    if (answer.empty() || !onPicked) return;
    engine::MainThread::post([onPicked = std::move(onPicked), answer] { onPicked(answer); });
}

std::shared_ptr<engine::Texture> FakeGallery::loadImageAtPath(const std::string& path,
                                                              const ImageLoadOptions& options) {
    loads.emplace_back(path, options);
    if (auto it = images.find(path); it != images.end()) return it->second;
    return engine::Texture::placeholder();
}

void FakeGallery::loadImageAtPathAsync(const std::string& path, const ImageLoadOptions& options,
                                       LoadCallback onLoaded) {
    // The texture is looked up now, so changing images while the load is held does not change its
    // answer.
    auto answer = [texture = loadImageAtPath(path, options), onLoaded = std::move(onLoaded)] {
        if (onLoaded) onLoaded(texture);
    };
    if (holdLoads) _held.push_back(std::move(answer));
    else engine::MainThread::post(std::move(answer));
}

// holdLoads stays as it is, so later loads are held again while it is set.
void FakeGallery::releaseLoads() {
    auto held = std::move(_held);
    _held.clear();
    for (auto& answer : held) engine::MainThread::post(std::move(answer));
}

}  // namespace services
