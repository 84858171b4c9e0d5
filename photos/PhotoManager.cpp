#include "photos/PhotoManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"
#include "engine/core/WorkerThreads.h"
#include "engine/input/Screen.h"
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

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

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

constexpr const char* THUMBNAIL_SUFFIX = ".thumb.png";
// A thumbnail file is small; anything far bigger under its name is not one of ours.
constexpr size_t THUMBNAIL_FILE_MAX_BYTES = size_t{8} << 20;

// The longest side restored pictures are decoded to, set on the main thread when one is queued
// and read by the workers.
std::atomic<int>& restoredMaxSize() {
    static std::atomic<int> size{PhotoManager::RESTORED_FALLBACK_SIZE};
    return size;
}

// A copy of picture at most maxSize on its longest side; picture itself when it fits already or
// has no pixels to scale.
bool writeThumbnail(const std::string& uid, const Texture& thumbnail);

std::shared_ptr<Texture> fittedCopy(const std::shared_ptr<Texture>& picture, int maxSize) {
    int w = picture->width(), h = picture->height();
    engine::fitInside(picture->width(), picture->height(), maxSize, w, h);
    const size_t bytes = static_cast<size_t>(picture->width()) * static_cast<size_t>(picture->height()) * 4;
    if ((w == picture->width() && h == picture->height()) || picture->pixels().size() != bytes) return picture;
    auto small = std::make_shared<Texture>(w, h, picture->format(), false);
    small->pixels() = engine::downscaleRgba(picture->pixels(), picture->width(), picture->height(), w, h);
    small->gpuDirty(true);
    return small;
}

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

std::optional<std::string> PhotoManager::thumbnailPath(const std::string& uid) {
    if (!photos::isPhotoUid(uid)) {
        Log::error("[PhotoManager](thumbnailPath) " + engine::quoteForLog(uid) +
                   " is not a photo uid; no file is used for it");
        return std::nullopt;
    }
    return engine::DataFolders::join(engine::DataFolders::persistent(), uid + THUMBNAIL_SUFFIX);
}

size_t PhotoManager::RemoveOrphanThumbnails() {
    const std::string suffix = THUMBNAIL_SUFFIX;
    std::vector<std::filesystem::path> orphans;
    std::error_code ec;
    const std::string folder = engine::DataFolders::persistent();
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string uid = name.substr(0, name.size() - suffix.size());
        if (!photos::isPhotoUid(uid)) continue;
        std::error_code missing;
        if (!std::filesystem::exists(engine::DataFolders::join(folder, uid + ".png"), missing) && !missing)
            orphans.push_back(it->path());
    }
    size_t removed = 0;
    for (const auto& orphan : orphans) {
        std::error_code gone;
        if (std::filesystem::remove(orphan, gone)) ++removed;
        else if (gone)
            Log::error("[PhotoManager] the thumbnail " + orphan.string() +
                       " of no photo could not be deleted: " + gone.message());
    }
    return removed;
}

int PhotoManager::RestoredPhotoMaxSize() {
    const int shorter = std::min(engine::Screen::width(), engine::Screen::height());
    return shorter > 0 ? shorter : RESTORED_FALLBACK_SIZE;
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
    _restored().erase(uid);
    _photos()[uid] = texture;
    writeThumbnail(uid, *fittedCopy(texture, THUMBNAIL_SIZE));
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

// Writes the thumbnail beside its photo, as durably as the photo; false and a line when not.
bool writeThumbnail(const std::string& uid, const Texture& thumbnail) {
    const auto path = PhotoManager::thumbnailPath(uid);
    if (!path) return false;
    const std::vector<uint8_t> png = engine::encodePng(thumbnail);
    std::string error;
    if (png.empty()) error = "it could not be encoded";
    else if (engine::writeFileDurably(*path, png.data(), png.size(), &error)) return true;
    Log::error("[PhotoManager] the thumbnail of " + uid + " could not be saved: " + error);
    return false;
}

// The thumbnail (THUMBNAIL_SIZE on its longest side, or the photo's size when smaller): its file
// when that reads as a picture, else one made from the photo's file and written for next time.
// nullptr when there is no readable photo. Safe on any thread.
std::shared_ptr<Texture> thumbnailFromFiles(const std::string& uid) {
    const auto path = PhotoManager::thumbnailPath(uid);
    if (!path) return nullptr;
    std::vector<uint8_t> bytes;
    std::string why;
    if (engine::readRegularFile(*path, THUMBNAIL_FILE_MAX_BYTES, bytes, why)) {
        engine::DecodeOptions options;
        options.maxSize = PhotoManager::THUMBNAIL_SIZE;
        if (auto thumbnail = engine::decodeImage(bytes, options)) return thumbnail;
        Log::error("[PhotoManager] the thumbnail file " + *path + " is no picture; it is made again");
    } else if (!why.empty()) {
        Log::error("[PhotoManager] the thumbnail file " + *path + " is not read: " + why);
    }
    engine::DecodeOptions options;
    options.maxSize = PhotoManager::THUMBNAIL_SIZE;
    auto thumbnail = decodePhotoFile(uid, options);
    if (thumbnail) writeThumbnail(uid, *thumbnail);
    return thumbnail;
}

}  // namespace

std::unordered_map<std::string, std::shared_ptr<Texture>>& PhotoManager::_restored() {
    static std::unordered_map<std::string, std::shared_ptr<Texture>> restored;
    return restored;
}

BackgroundDecoder& PhotoManager::_backgroundDecoder() {
    static BackgroundDecoder decoder(
        [](const std::string& uid) {
            engine::DecodeOptions options;
            options.maxSize = restoredMaxSize().load();
            auto picture = decodePhotoFile(uid, options);
            if (picture) {
                picture->mipmaps(true);
                picture->keepPixelsAfterUpload = false;
            }
            return picture;
        },
        [](const std::string& uid, std::shared_ptr<Texture> picture) {
            if (_photos().count(uid)) return;
            // Up to the GPU at once rather than on its first draw: a photo out of sight would
            // otherwise hold its CPU pixels until someone looks its way.
            if (picture) picture->apply();
            cacheDecoded(_restored(), uid, std::move(picture));
        },
        engine::workerThreadsBesideTheFrames());
    return decoder;
}

std::shared_ptr<Texture> PhotoManager::LoadPhotoInBackground(const std::string& uid) {
    if (auto cached = CachedPhoto(uid)) return cached;
    restoredMaxSize() = RestoredPhotoMaxSize();
    _backgroundDecoder().queue(uid);
    return nullptr;
}

std::shared_ptr<Texture> PhotoManager::CachedPhoto(const std::string& uid) {
    for (const auto* cache : {&_photos(), &_restored()})
        if (const auto found = cache->find(uid); found != cache->end()) return found->second;
    return nullptr;
}

std::unordered_map<std::string, std::vector<PhotoManager::ThumbnailListener>>& PhotoManager::_thumbnailListeners() {
    static std::unordered_map<std::string, std::vector<ThumbnailListener>> listeners;
    return listeners;
}

namespace {

// Thumbnails in from the workers, handed to their listeners a few milliseconds' worth a frame:
// a thousand pins whose pictures all came during one slow frame must not make the next one slower.
// How many milliseconds depends on what the rest of the frame costs: the handovers fill what the
// last frame left of THUMBNAIL_FRAME_TARGET (a quick frame takes many, so a thousand pins fill in
// a few dozen frames; a frame already slow from drawing takes only the least, so it is not made
// slower than it was).
constexpr auto THUMBNAIL_FRAME_TARGET = std::chrono::milliseconds(30);
constexpr auto THUMBNAIL_HANDOVER_LEAST = std::chrono::milliseconds(2);
constexpr auto THUMBNAIL_HANDOVER_MOST = std::chrono::milliseconds(12);

// The time one drain's handovers may take, from when the previous drain started and what its
// handovers took: the rest of the last frame is the gap between the two less those handovers.
struct HandoverPacing {
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastStart{};
    Clock::duration lastSpent{};

    Clock::duration budget(Clock::time_point now) const {
        // The first drain of a run of handovers knows no frame before it.
        const auto gap = now - lastStart;
        if (lastStart == Clock::time_point{} || gap > std::chrono::seconds(1)) return THUMBNAIL_HANDOVER_LEAST;
        return std::clamp<Clock::duration>(THUMBNAIL_FRAME_TARGET - (gap - lastSpent), THUMBNAIL_HANDOVER_LEAST,
                                           THUMBNAIL_HANDOVER_MOST);
    }
};

HandoverPacing& handoverPacing() {
    static HandoverPacing pacing;
    return pacing;
}

struct ReadyThumbnail {
    std::string uid;
    std::shared_ptr<Texture> thumbnail;
};

std::deque<ReadyThumbnail>& readyThumbnails() {
    static std::deque<ReadyThumbnail> ready;
    return ready;
}

}  // namespace

void PhotoManager::_handOverThumbnails() {
    const auto start = std::chrono::steady_clock::now();
    HandoverPacing& pacing = handoverPacing();
    const auto until = start + pacing.budget(start);
    auto& ready = readyThumbnails();
    while (!ready.empty()) {
        ReadyThumbnail next = std::move(ready.front());
        ready.pop_front();
        const auto found = _thumbnailListeners().find(next.uid);
        if (found != _thumbnailListeners().end()) {
            const std::vector<ThumbnailListener> listeners = std::move(found->second);
            _thumbnailListeners().erase(found);
            for (const auto& listener : listeners)
                listener.whenIn(next.thumbnail ? fittedCopy(next.thumbnail, listener.maxSize) : blankPlaceholder());
        }
        if (std::chrono::steady_clock::now() >= until) break;
    }
    pacing.lastStart = start;
    pacing.lastSpent = std::chrono::steady_clock::now() - start;
    // The rest on the next frame (a task posted from a task runs on the next drain).
    if (!ready.empty()) engine::MainThread::post([] { _handOverThumbnails(); });
}

namespace {

// A thumbnail worker yields to the frames: on a device with few cores, entering map mode sets a
// thousand reads going at once, and at the frames' own priority they would take the cores from
// the main thread and the renderer just when the map first draws. What the frames leave over is
// plenty for them (a thumbnail is a small file), so the pins' pictures come no later.
void yieldToTheFrames() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    constexpr int THUMBNAIL_WORKER_NICENESS = 10;
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, thread, THUMBNAIL_WORKER_NICENESS) != 0)
        Log::info("[PhotoManager] the thumbnail worker keeps its priority");
#endif
}

}  // namespace

BackgroundDecoder& PhotoManager::_thumbnailDecoder() {
    static BackgroundDecoder decoder(
        [](const std::string& uid) {
            yieldToTheFrames();
            return thumbnailFromFiles(uid);
        },
        [](const std::string& uid, std::shared_ptr<Texture> thumbnail) {
            auto& ready = readyThumbnails();
            ready.push_back({uid, std::move(thumbnail)});
            if (ready.size() == 1) engine::MainThread::post([] { _handOverThumbnails(); });
        },
        engine::workerThreadsBesideTheFrames());
    return decoder;
}

void PhotoManager::LoadThumbnailAsync(const std::string& uid, ThumbnailReady whenIn, int maxSize) {
    if (!whenIn) return;
    // Larger than the thumbnail files, or at hand in full already: the picture the waiting
    // call gives, handed over the same way.
    const auto cached = _photos().find(uid);
    if (maxSize > THUMBNAIL_SIZE || (cached != _photos().end() && cached->second->hasPixels())) {
        engine::MainThread::post([uid, maxSize, whenIn = std::move(whenIn)] { whenIn(LoadThumbnail(uid, maxSize)); });
        return;
    }
    if (!photoPath(uid)) {
        engine::MainThread::post([whenIn = std::move(whenIn)] { whenIn(blankPlaceholder()); });
        return;
    }
    _thumbnailListeners()[uid].push_back({maxSize, std::move(whenIn)});
    _thumbnailDecoder().queue(uid);
}

size_t PhotoManager::PendingThumbnailLoads() { return _thumbnailDecoder().waitingCount() + readyThumbnails().size(); }

size_t PhotoManager::PendingPhotoLoads() { return _backgroundDecoder().waitingCount(); }

namespace {

// The size the photo file's header gives; false when it cannot be read.
bool photoFileSize(const std::string& uid, int& w, int& h) {
    const auto path = PhotoManager::photoPath(uid);
    if (!path) return false;
    std::vector<uint8_t> head;
    std::string why;
    return engine::readRegularFileStart(*path, 24, head, why) && engine::pngHeaderSize(head, w, h);
}

}  // namespace

std::shared_ptr<Texture> PhotoManager::StandIn(const std::string& uid) {
    int w = 1, h = 1;
    // An unreadable header, or anything but a regular file under the name, leaves the square.
    if (!photoFileSize(uid, w, h)) w = h = 1;
    int standInW = w, standInH = h;
    engine::fitInside(w, h, 32, standInW, standInH);
    auto standIn =
        std::make_shared<Texture>(std::max(1, standInW), std::max(1, standInH), TextureFormat::RGBA32, false);
    standIn->fill({62, 66, 74, 255});
    return standIn;
}

std::shared_ptr<Texture> PhotoManager::LoadPhoto(const std::string& uid) {
    auto& photos = _photos();
    if (!photos.count(uid)) {
        // A restored picture that came in whole and still has its pixels is the photo itself.
        const auto restored = _restored().find(uid);
        int w = 0, h = 0;
        if (restored != _restored().end() && restored->second->hasPixels() && photoFileSize(uid, w, h) &&
            restored->second->width() == w && restored->second->height() == h) {
            restored->second->keepPixelsAfterUpload = true;
            photos[uid] = restored->second;
        } else {
            cacheDecoded(photos, uid, decodePhotoFile(uid));
        }
    }
    return photos[uid];
}

std::shared_ptr<Texture> PhotoManager::ReadPhoto(const std::string& uid, int maxSize) {
    engine::DecodeOptions options;
    options.maxSize = std::max(0, maxSize);
    return decodePhotoFile(uid, options);
}

std::shared_ptr<Texture> PhotoManager::LoadThumbnail(const std::string& uid, int maxSize) {
    if (const auto cached = _photos().find(uid); cached != _photos().end() && cached->second->hasPixels())
        return fittedCopy(cached->second, maxSize);
    std::shared_ptr<Texture> texture;
    if (maxSize > 0 && maxSize <= THUMBNAIL_SIZE) {
        if (auto thumbnail = thumbnailFromFiles(uid)) texture = fittedCopy(thumbnail, maxSize);
    } else {
        engine::DecodeOptions options;
        options.maxSize = maxSize;
        texture = decodePhotoFile(uid, options);
    }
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
    _thumbnailDecoder().forget(uid);
    _thumbnailListeners().erase(uid);
    for (auto* cache : {&_photos(), &_restored()})
        if (const auto cached = cache->find(uid); cached != cache->end()) {
            cached->second->destroy();
            cache->erase(cached);
        }
    const auto path = photoPath(uid);
    if (!path) return;
    std::error_code ec;
    std::filesystem::remove(*path, ec);
    if (ec) Log::error("[PhotoManager](DeletePhoto) " + *path + " could not be deleted: " + ec.message());
    // The thumbnail goes after the photo: a crash between the two leaves an orphan thumbnail,
    // which the next start removes, never a photo without its thumbnail's worth of nothing.
    if (const auto thumbnail = thumbnailPath(uid)) {
        std::filesystem::remove(*thumbnail, ec);
        if (ec) Log::error("[PhotoManager](DeletePhoto) " + *thumbnail + " could not be deleted: " + ec.message());
    }
}
