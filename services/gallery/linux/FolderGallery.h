#pragma once
// The gallery on this machine: albums are folders under one root (the pictures folder by
// default); storage access follows the device's storage permission; picking goes to a picker
// that suits the host (a file chooser, a dropped file, or answers given in advance). Picked
// pictures are read as regular files only, and decoded off the main thread when asked to.
#include <functional>
#include <memory>

#include "services/gallery/Gallery.h"
#include "services/gallery/linux/BackgroundImageLoader.h"
#include "services/gallery/linux/ImagePicker.h"

namespace services {

class FolderGallery : public Gallery {
public:
    static constexpr const char* STORAGE_PERMISSION = "android.permission.WRITE_EXTERNAL_STORAGE";
    static constexpr const char* READ_PERMISSION = "android.permission.READ_EXTERNAL_STORAGE";
    static constexpr int JPEG_QUALITY = 92;

    FolderGallery(std::string root, std::shared_ptr<ImagePicker> picker);

    // The picker for a host: answers given in advance (standingPick, then nothing) without a
    // window or when a standing pick is given, else the desktop's file chooser portal, else zenity or
    // kdialog where installed, else the next file dropped on the window (askForDrop tells the user).
    static std::shared_ptr<ImagePicker> pickerFor(bool window, const std::string& standingPick,
                                                  std::function<void()> askForDrop = {});

    // The largest picked file that is read at all: one that big cannot hold a picture the decoder
    // could shrink into its pixel budget. A picker that must copy the user's file copies no more.
    static size_t largestPictureFile();

    // Told of every file a save wrote (its path, its bytes, "image" or "video"), after it is whole
    // in the album: a host that also hands saved files to the user listens here.
    using SavedListener =
        std::function<void(const std::string& path, const std::vector<uint8_t>& bytes, const char* what)>;
    void onSaved(SavedListener listener) { _onSaved = std::move(listener); }

    const std::string& root() const { return _root; }

    GalleryPermission requestPermission(bool writeAccess) override;
    GalleryPermission saveImageToGallery(const engine::Texture& image, const std::string& album,
                                         const std::string& fileNamePattern) override;
    GalleryPermission saveVideoToGallery(const std::vector<uint8_t>& video, const std::string& album,
                                         const std::string& fileNamePattern) override;
    void pickImage(const std::string& title, const std::string& mimeType, int maxSize, PickCallback onPicked) override;
    std::shared_ptr<engine::Texture> loadImageAtPath(const std::string& path, const ImageLoadOptions& options) override;
    void loadImageAtPathAsync(const std::string& path, const ImageLoadOptions& options, LoadCallback onLoaded) override;

private:
    GalleryPermission save(const std::vector<uint8_t>& bytes, const std::string& album, const std::string& pattern,
                           const char* what);

    std::string _root;
    std::shared_ptr<ImagePicker> _picker;
    SavedListener _onSaved;
    std::unique_ptr<BackgroundImageLoader> _loader = std::make_unique<BackgroundImageLoader>();
};

}  // namespace services
