/*
 * Serves map tiles from numbered folders on disk. The constructor scans the folder once for its
 * zoom range; requestTile() then turns down zooms outside it and has the worker read and decode
 * the rest. Answers go back through the main-thread queue in either case.
 */
#include "services/map/linux/DirectoryTileSource.h"

#include <exception>
#include <filesystem>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"
#include "services/map/linux/TileImages.h"

namespace services {

DirectoryTileSource::DirectoryTileSource(std::string folder) : _folder(std::move(folder)) {
    std::error_code ec;
    // Both start outside the valid range, so the first folder found sets them and highest stays -1
    // when there is none.
    int lowest = mercator::MAX_ZOOM + 1, highest = -1;
    for (std::filesystem::directory_iterator it(_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        std::error_code kindError;
        // At most two digits are let through, so std::stoi below can neither throw nor overflow.
        if (!entry.is_directory(kindError) || name.empty() || name.size() > 2 ||
            name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int zoom = std::stoi(name);
        if (zoom > mercator::MAX_ZOOM) continue;
        lowest = std::min(lowest, zoom);
        highest = std::max(highest, zoom);
    }
    if (ec)
        engine::Log::error("Cannot read the map tile folder " +
                           engine::quoteForLog(_folder, engine::LOG_QUOTE_PATH_BYTES) + ": " + ec.message());
    else if (highest < 0)
        engine::Log::error("The map tile folder " + engine::quoteForLog(_folder, engine::LOG_QUOTE_PATH_BYTES) +
                           " holds no zoom folders (0, 1, ... 22)");
    // Zooms found before a read error are still served.
    if (highest >= 0) {
        _minZoom = lowest;
        _maxZoom = highest;
    }
}

// Zoom 3, column 4, row 2 is 3/4/2.png under the folder; rows count from the north as in TileId,
// with no flip.
std::string DirectoryTileSource::tilePath(const TileId& tile) const {
    return (std::filesystem::path(_folder) / std::to_string(tile.zoom) / std::to_string(tile.x) /
            (std::to_string(tile.y) + ".png"))
        .string();
}

void DirectoryTileSource::requestTile(const TileId& tile, TileAnswer answered) {
    // With no zoom folders the range is 0 to -1, so every request ends here.
    if (tile.zoom < _minZoom || tile.zoom > _maxZoom) {
        engine::MainThread::post([answered = std::move(answered)] { answered(nullptr); });
        return;
    }
    // The path is built beforehand, so the task works on its own copies and does not touch this
    // object.
    _worker->run([path = tilePath(tile), answered = std::move(answered)]() mutable {
        std::shared_ptr<engine::Texture> image;
        std::vector<uint8_t> bytes;
        std::string why;
        // A missing tile is the normal case at the edge of what was downloaded; anything else
        // under a tile's name is worth a line.
        try {
            // A false result with an empty reason is the quiet case of a missing tile.
            if (readTileFile(path, bytes, why)) image = decodeTileImage(bytes);
            else if (!why.empty())
                engine::Log::error("Map tile " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) +
                                   " cannot be used: " + why);
        } catch (const std::exception& e) {
            engine::Log::error("Map tile " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) +
                               " cannot be used: " + e.what());
        }
        // Always answered, so the map never waits on a tile that failed.
        engine::MainThread::post([answered = std::move(answered), image = std::move(image)] { answered(image); });
    });
}

}  // namespace services
