/*
 * Ties a deferred tile source to the basemap download and to the offline tile source that reads
 * the downloaded file. The deferred source gets a start function that launches the fetch; progress
 * calls become log lines and a note on the source, and the final call ends in failed() or in
 * ready() with the opened file. These callbacks reach the source only weakly, so a download that
 * outlasts the map still logs but has nothing to hand its result to.
 */
#include "services/map/web/WebOfflineMap.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/storage/DataFolders.h"
#include "engine/storage/DataWrites.h"
#include "services/map/DeferredTileSource.h"
#include "services/map/linux/OfflineBasemap.h"
#include "services/map/linux/OfflineTileSource.h"
#include "services/map/web/BasemapDownload.h"
#include "services/places/linux/GazetteerPlaceNames.h"

namespace services {
namespace {

// Adding half a unit (1 << 19) before the shift rounds to the nearest 2^20 bytes: 1.5 units gives
// 2 MB, 1.4 gives 1 MB.
std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1 << 19)) >> 20) + " MB"; }

// The ".sha256" stamp must go with the file, since the download takes a matching stamp and size as
// a good copy. Errors are ignored, so a file already missing is fine.
void removeStored(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::remove(path + ".sha256", ec);
    engine::DataWrites::notify();
}

// The checked file as a tile source; nullptr (and the copy removed) when it cannot be read.
std::shared_ptr<StreetMapService> openChecked(const std::string& path, const std::string& cacheRoot) {
    auto basemap = std::make_shared<const OfflineBasemap>(path);
    if (!basemap->isOpen()) {
        engine::Log::error("Offline map: the stored basemap cannot be read (" + basemap->why() +
                           "); it is removed and fetched again next time. The map shows its grid");
        removeStored(path);
        return nullptr;
    }
    return std::make_shared<OfflineTileSource>(basemap, GazetteerPlaceNames::openDefault(), cacheRoot);
}

}  // namespace

std::shared_ptr<StreetMapService> makeWebOfflineMap(const std::string& cacheRoot) {
    const std::string path = engine::DataFolders::join(
        engine::DataFolders::join(engine::DataFolders::persistent(), "offline-map"), "basemap.bin");
    // The start function is built before the source exists, so it captures this holder, filled in
    // below. A strong pointer here would make the source own itself through its own callback.
    auto self = std::make_shared<std::weak_ptr<DeferredTileSource>>();
    auto source = std::make_shared<DeferredTileSource>(
        [self, path, cacheRoot] {
            BasemapFetch fetch;
            fetch.storedPath = path;
            const auto began = std::chrono::steady_clock::now();
            // Logs once per quarter passed, while the note changes on every call. The call with 0
            // received moves lastQuarter from -1 to 0, so the next line comes at 25% or later (26
            // / 25 = 1), and 30% adds none.
            fetch.progress = [self, lastQuarter = -1](std::uint64_t received, std::uint64_t total) mutable {
                const int percent = total ? static_cast<int>(received * 100 / total) : 0;
                if (received == 0)
                    engine::Log::info("Offline map: downloading the offline map (" + megabytes(total) +
                                      "); the map shows its grid until it is here");
                else if (percent / 25 > lastQuarter)
                    engine::Log::info("Offline map: " + std::to_string(percent) + "% of " + megabytes(total) +
                                      " downloaded");
                lastQuarter = std::max(lastQuarter, percent / 25);
                if (auto s = self->lock())
                    s->note("Downloading the offline map: " + std::to_string(percent) + "% of " + megabytes(total));
            };
            fetch.done = [self, path, cacheRoot, began](bool ok, bool downloaded, const std::string& why) {
                // Locked once, so the source stays alive through the whole call.
                auto s = self->lock();
                if (!ok) {
                    engine::Log::error("Offline map: the downloaded basemap is refused (" + why +
                                       "); it is discarded and fetched again next time. The map shows its grid");
                    if (s) s->failed();
                    return;
                }
                if (downloaded) {
                    char seconds[32];
                    std::snprintf(seconds, sizeof seconds, "%.1f",
                                  std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
                    engine::Log::info(std::string("Offline map: ready (downloaded and checked in ") + seconds +
                                      " s; kept in the page's storage for the next visit)");
                    // Into lasting storage with the next write-back, so the next visit has it.
                    engine::DataWrites::notify();
                } else {
                    engine::Log::info("Offline map: ready (the copy kept in the page's storage)");
                }
                // The file is opened only if the source still exists; ready() receives nullptr
                // when the stored file cannot be read.
                if (s) s->ready(openChecked(path, cacheRoot));
            };
            fetchBasemap(std::move(fetch));
        },
        OfflineTileSource::MAX_ZOOM);
    *self = source;
    return source;
}

}  // namespace services
