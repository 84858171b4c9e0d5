#pragma once
// The pixels of every saved photo: one PNG file per photo in the persistent data folder, named by
// the photo's uid with ".png" appended, and a cache of the textures saved or loaded in this run
// (shared with whoever shows them). Also loads a picture from the device gallery for an import.
//
// A uid names a file only when it has the uid form (photos::isPhotoUid); any other uid (say, from
// a tampered saved list) is logged and never reaches a path.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/render/ImageCodec.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"

class BackgroundDecoder;

// A photo's pixels as callers hand them over: a plain texture (kept as it is) or a render target
// (read back into a texture of its own, since the target is drawn over again). Pass a render
// target itself, not its colour texture.
using PhotoSource = std::variant<std::shared_ptr<engine::Texture>, std::shared_ptr<engine::RenderTarget>>;

class PhotoManager {
public:
    // The largest photo file that is read, the same as for a picture from the gallery (see
    // engine::loadImageFile): room for the decoder's whole pixel budget at eight bytes a pixel
    // and 64 MiB more. A file over it is refused before it is read and shows as the placeholder.
    static constexpr size_t PHOTO_FILE_MAX_BYTES = engine::DecodeOptions{}.pixelBudget * 8 + (size_t{64} << 20);

    // Encodes the photo and writes its file (all of it or nothing: a crash never leaves a cut
    // file under the uid), then caches the texture under the uid, replacing any entry. False, a
    // log line and nothing changed when the photo cannot be had, encoded or written.
    static bool SavePhoto(const std::string& uid, const PhotoSource& photo);
    // A new ARGB32 texture of the target's size holding its pixels; the target is left active.
    static std::shared_ptr<engine::Texture> _toTexture(engine::RenderTarget& photo);
    // The cached texture, else the decoded file (cached), else a 2 x 2 placeholder (cached too, so
    // the same object comes back for the rest of the run). Never null.
    static std::shared_ptr<engine::Texture> LoadPhoto(const std::string& uid);
    // LoadPhoto without waiting, for restoring a place full of photos while the frames go on:
    // the cached texture when there is one; otherwise nullptr, and the file is decoded on a
    // worker thread (queued once however often this is asked) and cached on the main thread
    // when it is in. Look again on a later frame (CachedPhoto). A photo deleted meanwhile is not
    // cached when its picture comes. What comes is sized for the world, not for a full-screen
    // look: at most RestoredPhotoMaxSize() on its longest side, mipmapped, and its CPU pixels
    // let go once it is on the GPU (a hundred photos in a place must not each hold a screen-sized
    // copy twice). It is kept apart from LoadPhoto's cache, so a photo opened full screen is
    // still decoded at its full size.
    static std::shared_ptr<engine::Texture> LoadPhotoInBackground(const std::string& uid);
    // The photo's file decoded afresh, at most maxSize on its longest side (0: its own size),
    // for whoever needs the pixels of a picture that let its own go; not cached. nullptr when
    // there is no readable file.
    static std::shared_ptr<engine::Texture> ReadPhoto(const std::string& uid, int maxSize);
    // The cached texture, or nullptr; reads no file.
    static std::shared_ptr<engine::Texture> CachedPhoto(const std::string& uid);
    // Background loads asked for and not cached yet.
    static size_t PendingPhotoLoads();
    // What shows while a photo loads: a small neutral texture of the photo's shape (the size its
    // file's header gives, so the frame has its final size at once; square when the header
    // cannot be read). Not cached.
    static std::shared_ptr<engine::Texture> StandIn(const std::string& uid);
    // A small copy of the photo for a map pin, at most maxSize on its longest side: the cached
    // full-size texture scaled down when one with its pixels is at hand, else the photo's
    // thumbnail file ("<uid>.thumb.png", THUMBNAIL_SIZE on its longest side), else the photo's
    // file decoded to that size, whose thumbnail is then written for the next time. Neither the
    // copy nor the full-size image enters the cache, so a thousand pins cost a thousand small
    // images rather than a thousand screen-sized ones. A 2 x 2 placeholder (not cached) when
    // there is no readable file. Never null. Reads a file on the calling thread: a frame that
    // places many pins asks LoadThumbnailAsync instead.
    static constexpr int THUMBNAIL_SIZE = 320;
    static std::shared_ptr<engine::Texture> LoadThumbnail(const std::string& uid, int maxSize = THUMBNAIL_SIZE);
    // LoadThumbnail without waiting: whenIn gets the same picture on the main thread, from the
    // main-thread queue on a later drain (never inside this call); the files are read, and a
    // missing thumbnail made and written, on a worker thread. Asking again for a uid still
    // coming adds a listener, not a read. whenIn is dropped, never called, when the photo is
    // deleted before its thumbnail is in.
    using ThumbnailReady = std::function<void(std::shared_ptr<engine::Texture> thumbnail)>;
    static void LoadThumbnailAsync(const std::string& uid, ThumbnailReady whenIn, int maxSize = THUMBNAIL_SIZE);
    // Thumbnails asked for without waiting and not handed over yet.
    static size_t PendingThumbnailLoads();
    // The photo's thumbnail file, or nullopt (and a log line) when uid is not a photo uid.
    static std::optional<std::string> thumbnailPath(const std::string& uid);
    // Deletes the thumbnail files whose photo file is gone (a thumbnail is made again from its
    // photo whenever it is missing, so one without a photo is only left over) and returns how
    // many it deleted. A thumbnail whose photo file is there stays, whether or not a record
    // names the photo.
    static size_t RemoveOrphanThumbnails();
    // The longest side of a photo restored in the background (LoadPhotoInBackground): the
    // screen's shorter side, or RESTORED_FALLBACK_SIZE before the screen has a size.
    static constexpr int RESTORED_FALLBACK_SIZE = 1080;
    static int RestoredPhotoMaxSize();
    // A picture from the gallery at its full size, readable, no mipmaps, sRGB; not cached. One
    // over the decoder's pixel budget comes in at the largest fraction of its size that fits (see
    // engine::DecodeOptions::shrinkOverBudget). A 2 x 2 placeholder when it cannot be loaded.
    static std::shared_ptr<engine::Texture> LoadGalleryPhoto(const std::string& path);
    // Destroys and forgets the cached texture, then deletes the file; a missing file is fine.
    static void DeletePhoto(const std::string& uid);

    // The photo's file, or nullopt (and a log line) when uid is not a photo uid.
    static std::optional<std::string> photoPath(const std::string& uid);
    // The uids of the photo image files in the data folder, in name order (files whose name is
    // no uid + ".png" are not photos and left out).
    static std::vector<std::string> imageFileUids();

private:
    static std::unordered_map<std::string, std::shared_ptr<engine::Texture>>& _photos();
    // Pictures restored in the background, sized for the world.
    static std::unordered_map<std::string, std::shared_ptr<engine::Texture>>& _restored();
    static BackgroundDecoder& _backgroundDecoder();
    static BackgroundDecoder& _thumbnailDecoder();
    struct ThumbnailListener {
        int maxSize;
        ThumbnailReady whenIn;
    };
    static std::unordered_map<std::string, std::vector<ThumbnailListener>>& _thumbnailListeners();
    // Main thread: gives the thumbnails in so far to their listeners, within a frame's budget.
    static void _handOverThumbnails();
};
