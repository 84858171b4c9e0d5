#pragma once
// Recordings on their way into the gallery album, for the whole run: a stopped recording is
// still being finished by its recorder for a while, and then its file is handed to the gallery.
// Neither waits for the HUD, which may close meanwhile, nor for the next recording. When the
// gallery refuses a video (full, read-only, no access) the file is kept in the data folder and
// offered again on the next successful save and at the next start; it is deleted only once it
// is in the album. At the start, recordings that an earlier run left in the temporary folder (a
// crash) are finished into the album when they play, and removed when they do not.
//
// All of it runs on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/gallery/Gallery.h"
#include "services/media/Mp4Recorder.h"

class RecordingAlbum {
public:
    // Where refused recordings wait, below the data folder.
    static constexpr const char* KEPT_FOLDER = "unsaved-recordings";

    using Saved = std::function<void(services::GalleryPermission)>;

    // A recorder whose finished file goes to the album; pOnSaved hears the gallery's answer. The
    // settings' own completion call is replaced. pOnSaved may run after its caller has gone.
    static std::shared_ptr<services::Mp4Recorder> newRecorder(services::RecorderSettings pSettings, Saved pOnSaved);
    // Finishes the recording and keeps its recorder until the file is dealt with.
    static void finish(std::shared_ptr<services::Mp4Recorder> pRecorder);
    // The app quits: waits for every recording still being finished and hands each to the album.
    static void finishAll();

    // Puts a finished recording into the album and deletes the file; when the gallery refuses,
    // the file is kept (moved into the data folder) for later. After a success the kept ones
    // are offered again.
    static services::GalleryPermission offer(const std::string& pPath);
    // Offers the kept recordings again; stops at the first the gallery refuses.
    static services::GalleryPermission offerKept();
    // Once a run: what an earlier run left behind, then the kept recordings. Refused when the
    // gallery refused any of them (they are kept), else granted.
    static services::GalleryPermission offerLeftBehind();

    static std::string keptFolder();
    // The kept recordings, oldest first.
    static std::vector<std::string> kept();
};
