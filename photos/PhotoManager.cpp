#include "photos/PhotoManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/ImageResize.h"
#include "engine/storage/DataFolders.h"
#include "engine/storage/DurableFile.h"
#include "engine/storage/RegularFileRead.h"
#include "photos/BackgroundDecoder.h"
#include "photos/SortableDateTime.h"
#include "services/Services.h"
#include "services/gallery/Gallery.h"

using engine::Log;
using engine::Texture;
using engine::TextureFormat;

namespace {

const char* formatName(TextureFormat format) {
    switch (format) {
        case TextureFormat::RGBA32: return "RGBA32";
        case TextureFormat::ARGB32: return "ARGB32";
        case TextureFormat::RGB24: return "RGB24";
    }
    return "unknown";
}

std::shared_ptr<Texture> blankPlaceholder() { return std::make_shared<Texture>(2, 2, TextureFormat::RGB24, false); }

}  // namespace

std::unordered_map<std::string, std::shared_ptr<Texture>>& PhotoManager::_photos() {
    static std::unordered_map<std::string, std::shared_ptr<Texture>> photos;
    return photos;
}

std::optional<std::string> PhotoManager::photoPath(const std::string& uid) {
    if (!photos::isPhotoUid(uid)) {
        Log::error("[PhotoManager](photoPath) " + engine::quoteForLog(uid) +
                   " is not a photo uid; no file is used for it");
        return std::nullopt;
    }
    return engine::DataFolders::join(engine::DataFolders::persistent(), uid + ".png");
}

std::vector<std::string> PhotoManager::imageFileUids() {
    std::vector<std::string> uids;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(engine::DataFolders::persistent(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::filesystem::path& file = it->path();
        if (file.extension() != ".png") continue;
        const std::string uid = file.stem().string();
        if (photos::isPhotoUid(uid)) uids.push_back(uid);
    }
    std::sort(uids.begin(), uids.end());
    return uids;
}

std::shared_ptr<Texture> PhotoManager::_toTexture(engine::RenderTarget& photo) {
    std::shared_ptr<Texture> texture = engine::Graphics::readBack(&photo, TextureFormat::ARGB32);
    // SavePhoto leaves the photo's target the active one, as it always has.
    engine::RenderTarget::active(&photo);
    return texture;
}

bool PhotoManager::SavePhoto(const std::string& uid, const PhotoSource& photo) {
    const auto path = photoPath(uid);
    if (!path) return false;
    std::shared_ptr<Texture> texture;
    if (const auto* target = std::get_if<std::shared_ptr<engine::RenderTarget>>(&photo)) {
        if (*target) texture = _toTexture(**target);
    } else {
        texture = std::get<std::shared_ptr<Texture>>(photo);
    }
    if (!texture || texture->width() <= 0 || texture->height() <= 0) {
        Log::error("[PhotoManager](SavePhoto) no image to save for " + uid);
        return false;
    }
    const std::vector<uint8_t> png = engine::encodePng(*texture);
    if (png.empty()) {
        Log::error("[PhotoManager](SavePhoto) the photo " + uid + " could not be encoded");
        return false;
    }
    std::string error;
    if (!engine::writeFileDurably(*path, png.data(), png.size(), &error)) {
        Log::error("[PhotoManager](SavePhoto) the photo " + uid + " could not be saved: " + error);
        return false;
    }
    _photos()[uid] = texture;
    return true;
}

namespace {

// The photo's file decoded, or nullptr when there is none. A photo without a file is an ordinary
// case (a placeholder shows); only other failures are worth a line from the reader. Only a
// regular file of at most PHOTO_FILE_MAX_BYTES is read: the data folder is the user's, and
// whatever else sits under a photo's name must neither stall the frames nor fill the memory.
std::shared_ptr<Texture> decodePhotoFile(const std::string& uid, const engine::DecodeOptions& options = {}) {
    const auto path = PhotoManager::photoPath(uid);
    if (!path) return nullptr;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!engine::readRegularFile(*path, PhotoManager::PHOTO_FILE_MAX_BYTES, bytes, why)) {
        if (!why.empty()) Log::error("[PhotoManager] the photo file " + *path + " is not read: " + why);
        return nullptr;
    }
    return engine::decodeImage(bytes, options);
}

// Puts a decoded picture in the cache (or the placeholder when the file was unreadable), with the
// log line a load gives, unless the photo was cached meanwhile (saved again or loaded at once).
void cacheDecoded(std::unordered_map<std::string, std::shared_ptr<Texture>>& photos, const std::string& uid,
                  std::shared_ptr<Texture> picture) {
    if (photos.count(uid)) return;
    if (picture) Log::info(formatName(picture->format()));
    photos[uid] = picture ? std::move(picture) : blankPlaceholder();
}

}  // namespace

BackgroundDecoder& PhotoManager::_backgroundDecoder() {
    static BackgroundDecoder decoder([](const std::string& uid) { return decodePhotoFile(uid); },
                                     [](const std::string& uid, std::shared_ptr<Texture> picture) {
                                         cacheDecoded(_photos(), uid, std::move(picture));
                                     },
                                     BackgroundDecoder::defaultWorkers());
    return decoder;
}

std::shared_ptr<Texture> PhotoManager::LoadPhotoInBackground(const std::string& uid) {
    if (auto cached = CachedPhoto(uid)) return cached;
    _backgroundDecoder().queue(uid);
    return nullptr;
}

std::shared_ptr<Texture> PhotoManager::CachedPhoto(const std::string& uid) {
    const auto& photos = _photos();
    const auto found = photos.find(uid);
    return found == photos.end() ? nullptr : found->second;
}

size_t PhotoManager::PendingPhotoLoads() { return _backgroundDecoder().waitingCount(); }

std::shared_ptr<Texture> PhotoManager::StandIn(const std::string& uid) {
    int w = 1, h = 1;
    if (const auto path = photoPath(uid)) {
        // An unreadable header, or anything but a regular file under the name, leaves the square.
        std::vector<uint8_t> head;
        std::string why;
        if (engine::readRegularFileStart(*path, 24, head, why)) (void)engine::pngHeaderSize(head, w, h);
    }
    int standInW = w, standInH = h;
    engine::fitInside(w, h, 32, standInW, standInH);
    auto standIn =
        std::make_shared<Texture>(std::max(1, standInW), std::max(1, standInH), TextureFormat::RGBA32, false);
    standIn->fill({62, 66, 74, 255});
    return standIn;
}

std::shared_ptr<Texture> PhotoManager::LoadPhoto(const std::string& uid) {
    auto& photos = _photos();
    if (!photos.count(uid)) cacheDecoded(photos, uid, decodePhotoFile(uid));
    return photos[uid];
}

std::shared_ptr<Texture> PhotoManager::LoadThumbnail(const std::string& uid, int maxSize) {
    auto& photos = _photos();
    if (const auto cached = photos.find(uid); cached != photos.end()) {
        const Texture& full = *cached->second;
        int w = full.width(), h = full.height();
        engine::fitInside(full.width(), full.height(), maxSize, w, h);
        const size_t bytes = static_cast<size_t>(full.width()) * static_cast<size_t>(full.height()) * 4;
        // Already small, or not four bytes a pixel (the placeholder): the cached one will do.
        if ((w == full.width() && h == full.height()) || full.pixels().size() != bytes) return cached->second;
        auto small = std::make_shared<Texture>(w, h, full.format(), false);
        small->pixels() = engine::downscaleRgba(full.pixels(), full.width(), full.height(), w, h);
        small->apply();
        return small;
    }
    engine::DecodeOptions options;
    options.maxSize = maxSize;
    auto texture = decodePhotoFile(uid, options);
    return texture ? texture : blankPlaceholder();
}

std::shared_ptr<Texture> PhotoManager::LoadGalleryPhoto(const std::string& path) {
    services::ImageLoadOptions options;
    options.maxSize = -1;
    options.mipmaps = false;
    options.linearColorSpace = false;
    return services::Services::gallery().loadImageAtPath(path, options);
}

void PhotoManager::DeletePhoto(const std::string& uid) {
    _backgroundDecoder().forget(uid);
    auto& photos = _photos();
    if (const auto cached = photos.find(uid); cached != photos.end()) {
        cached->second->destroy();
        photos.erase(cached);
    }
    const auto path = photoPath(uid);
    if (!path) return;
    std::error_code ec;
    std::filesystem::remove(*path, ec);
    if (ec) Log::error("[PhotoManager](DeletePhoto) " + *path + " could not be deleted: " + ec.message());
}
