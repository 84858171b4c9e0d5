#include "hud/RecordingAlbum.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/Deployment.h"
#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"
#include "engine/storage/DataFolders.h"
#include "engine/storage/DurableFile.h"
#include "hud/ScreenGameplay.h"
#include "services/Services.h"
#include "services/media/VideoContainer.h"

namespace fs = std::filesystem;
using engine::Log;
using services::GalleryPermission;

namespace {

struct AlbumState {
    // Recorders told to finish whose files have not come back yet.
    std::vector<std::shared_ptr<services::Mp4Recorder>> finishing;
    bool leftBehindOffered = false;
};

AlbumState& albumState() {
    static AlbumState s;
    return s;
}

// A recorder is let go once its file is dealt with, and so is any that stopped writing without
// one (a failed recording), so that none of them holds its frame buffers until the app quits.
void release(const services::Mp4Recorder* pRecorder) {
    std::erase_if(albumState().finishing, [pRecorder](const std::shared_ptr<services::Mp4Recorder>& r) {
        return r.get() == pRecorder || !r->finishing();
    });
}

bool inKeptFolder(const fs::path& pPath) {
    std::error_code ec;
    return fs::equivalent(pPath.parent_path(), RecordingAlbum::keptFolder(), ec);
}

// Moves the refused recording into the data folder (the temporary folder may be emptied by the
// system); if even that fails it stays where it is, and the next start finds it there.
void keep(const fs::path& pPath, const std::vector<uint8_t>& pBytes, GalleryPermission pAnswer) {
    const std::string why =
        std::string("The recording was not saved to the gallery (") + services::toString(pAnswer) + ")";
    if (inKeptFolder(pPath)) {
        Log::info(why + ": it stays in " + engine::quoteForLog(RecordingAlbum::keptFolder(), engine::LOG_QUOTE_PATH_BYTES) + " until the gallery takes it");
        return;
    }
    std::error_code ec;
    const fs::path folder = RecordingAlbum::keptFolder();
    fs::create_directories(folder, ec);
    fs::path target = folder / pPath.filename();
    for (int n = 1; fs::exists(target, ec); ++n)
        target = folder / (pPath.stem().string() + "-" + std::to_string(n) + pPath.extension().string());
    fs::rename(pPath, target, ec);
    if (ec) {
        // Another file system: a whole copy (never a cut one, whatever happens), then the
        // original goes.
        std::string error;
        if (!engine::writeFileDurably(target.string(), pBytes.data(), pBytes.size(), &error)) {
            Log::error(why + " and cannot be kept in " + engine::quoteForLog(folder.string(), engine::LOG_QUOTE_PATH_BYTES) + " (" + error + "): it stays at " +
                       engine::quoteForLog(pPath.string(), engine::LOG_QUOTE_PATH_BYTES));
            return;
        }
        fs::remove(pPath, ec);
    }
    Log::info(why + ": kept as " + engine::quoteForLog(target.string(), engine::LOG_QUOTE_PATH_BYTES) + " until the gallery takes it");
}

// One recording into the album: deleted once it is there, kept otherwise.
GalleryPermission saveOne(const fs::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    if (!in) {
        Log::error("The recording " + engine::quoteForLog(pPath.string()) + " cannot be read; nothing was saved");
        return GalleryPermission::Denied;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // A browser without an MP4 encoder records WebM: the album's file is named for what it holds.
    const GalleryPermission answer = services::Services::gallery().saveVideoToGallery(
        bytes, Deployment::album(), services::videoFilePattern(ScreenGameplay::VIDEO_FILE_PATTERN, bytes));
    if (answer != GalleryPermission::Granted) {
        keep(pPath, bytes, answer);
        return answer;
    }
    std::error_code ec;
    fs::remove(pPath, ec);
    return answer;
}

}  // namespace

std::string RecordingAlbum::keptFolder() {
    return engine::DataFolders::join(engine::DataFolders::persistent(), KEPT_FOLDER);
}

std::vector<std::string> RecordingAlbum::kept() {
    std::vector<std::pair<fs::file_time_type, std::string>> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(keptFolder(), ec)) {
        std::error_code entryError;
        if (!entry.is_regular_file(entryError) || entry.is_symlink(entryError) ||
            engine::isUnfinishedWrite(entry.path().filename().string()))
            continue;
        found.emplace_back(entry.last_write_time(entryError), entry.path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (auto& [time, path] : found) paths.push_back(std::move(path));
    return paths;
}

std::shared_ptr<services::Mp4Recorder> RecordingAlbum::newRecorder(services::RecorderSettings pSettings,
                                                                   Saved pOnSaved) {
    auto self = std::make_shared<const services::Mp4Recorder*>(nullptr);
    pSettings.onFinished = [self, onSaved = std::move(pOnSaved)](const std::string& pPath) {
        const GalleryPermission answer = offer(pPath);
        if (onSaved) onSaved(answer);
        release(*self);
    };
    std::shared_ptr<services::Mp4Recorder> recorder = services::Services::recorder(pSettings);
    *self = recorder.get();
    return recorder;
}

void RecordingAlbum::finish(std::shared_ptr<services::Mp4Recorder> pRecorder) {
    if (!pRecorder) return;
    pRecorder->finishWriting();
    release(nullptr);
    albumState().finishing.push_back(std::move(pRecorder));
}

void RecordingAlbum::finishAll() {
    // Letting a finished recorder go waits for its file; the files then come back through the
    // main-thread queue, which the frame loop will not drain again.
    auto finishing = std::move(albumState().finishing);
    albumState().finishing.clear();
    if (!finishing.empty())
        Log::info("Quitting: waiting for " + std::to_string(finishing.size()) + " recording(s) to be written");
    finishing.clear();
    engine::MainThread::drain();
}

GalleryPermission RecordingAlbum::offer(const std::string& pPath) {
    const bool wasKept = inKeptFolder(pPath);
    const GalleryPermission answer = saveOne(pPath);
    if (answer == GalleryPermission::Granted && !wasKept) offerKept();
    return answer;
}

GalleryPermission RecordingAlbum::offerKept() {
    for (const std::string& path : kept()) {
        const GalleryPermission answer = saveOne(path);
        if (answer != GalleryPermission::Granted) return answer;
        Log::info("A recording kept from earlier is in the gallery now");
    }
    return GalleryPermission::Granted;
}

GalleryPermission RecordingAlbum::offerLeftBehind() {
    if (albumState().leftBehindOffered) return GalleryPermission::Granted;
    albumState().leftBehindOffered = true;
    GalleryPermission result = GalleryPermission::Granted;
    if (services::RecorderFactory* recorders = services::Services::bound<services::RecorderFactory>()) {
        for (const std::string& path : recorders->leftRecordings()) {
            if (!recorders->playable(path)) {
                std::error_code ec;
                fs::remove(path, ec);
                Log::info("A recording an earlier run left unfinished cannot be played: removed " +
                          engine::quoteForLog(path));
                continue;
            }
            Log::info("A recording an earlier run left behind goes into the album: " + engine::quoteForLog(path));
            if (const GalleryPermission answer = saveOne(path); answer != GalleryPermission::Granted) result = answer;
        }
    }
    // A copy into the kept folder that a crash cut short; its original is still where it was.
    engine::removeUnfinishedWrites(keptFolder());
    if (const GalleryPermission answer = offerKept(); answer != GalleryPermission::Granted) result = answer;
    return result;
}
