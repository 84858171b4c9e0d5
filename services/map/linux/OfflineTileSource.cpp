/*
 * Answers tile requests from a folder of PNG files, or by drawing the tile and saving it there for
 * next time. A request is checked and its column wrapped first; reading, drawing and writing are
 * handed to the worker, and the answer goes back through MainThread::post. Without an open basemap
 * each request is answered with nullptr.
 */
#include "services/map/linux/OfflineTileSource.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/render/ImageCodec.h"
#include "engine/storage/DataFolders.h"
#include "services/map/linux/TileImages.h"
#include "services/places/linux/GazetteerPlaceNames.h"

namespace services {

OfflineTileSource::OfflineTileSource(const std::shared_ptr<const OfflineBasemap>& basemap,
                                     std::shared_ptr<const GazetteerIndex> places, const std::string& cacheRoot)
    : _renderer(basemap, std::move(places)), _available(basemap && basemap->isOpen()) {
    // Named by the data's stamp: tiles drawn from older data are not shown again.
    if (_available && !cacheRoot.empty())
        _cacheFolder = (std::filesystem::path(cacheRoot) / ("offline-" + basemap->version())).string();
}

std::shared_ptr<OfflineTileSource> OfflineTileSource::openDefault(const std::string& cacheRoot) {
    const std::string path = engine::DataFolders::findResource("Map/basemap.bin");
    auto basemap = std::make_shared<const OfflineBasemap>(path);
    if (!basemap->isOpen())
        engine::Log::info("The offline map is not available (" + path + ": " + basemap->why() +
                          "); run scripts/setup.sh and build again. The map shows its grid");
    return std::make_shared<OfflineTileSource>(basemap, GazetteerPlaceNames::openDefault(), cacheRoot);
}

std::string OfflineTileSource::cachePath(const TileId& tile) const {
    if (_cacheFolder.empty()) return {};
    return (std::filesystem::path(_cacheFolder) / std::to_string(tile.zoom) / std::to_string(tile.x) /
            (std::to_string(tile.y) + ".png"))
        .string();
}

// A tile out of range is answered with nullptr through the same post as a drawn one, so the
// callback is not called directly from here.
void OfflineTileSource::requestTile(const TileId& tile, TileAnswer answered) {
    const long long across = mercator::tilesAcross(std::max(0, tile.zoom));
    if (!_available || tile.zoom < 0 || tile.zoom > MAX_ZOOM || tile.y < 0 || tile.y >= across) {
        engine::MainThread::post([answered = std::move(answered)] { answered(nullptr); });
        return;
    }
    // Wrapping before the path is built lets copies of the world share one file: at zoom 3, column
    // -1 becomes 7.
    const TileId wrapped{tile.zoom, static_cast<int>(((tile.x % across) + across) % across), tile.y};
    // The job holds a bare this, so it must not run after this object is gone.
    _worker->run([this, wrapped, path = cachePath(wrapped), answered = std::move(answered)]() mutable {
        std::shared_ptr<engine::Texture> image;
        if (!path.empty()) {
            std::vector<uint8_t> bytes;
            std::string why;
            if (readTileFile(path, bytes, why)) image = decodeTileImage(bytes);
        }
        // A cached file that cannot be read or decoded ends up here too, and is drawn again and
        // overwritten.
        if (!image) {
            image = _renderer.render(wrapped);
            if (image && !path.empty()) {
                std::error_code ec;
                std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
                // If the folder cannot be made, only the saving is skipped; the drawn tile is
                // still answered.
                if (!ec) engine::writeFileBytes(path, engine::encodePng(*image));
            }
        }
        engine::MainThread::post([answered = std::move(answered), image = std::move(image)] { answered(image); });
    });
}

}  // namespace services
