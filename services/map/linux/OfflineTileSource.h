#pragma once
// The offline basemap as a tile source (--tiles offline, the default): tiles drawn on a worker
// from the basemap and gazetteer files the build prepares, and kept as PNG in the data folder's
// tile cache, so a tile seen once is only read back. Without the data (setup did not fetch it)
// it says so once in the log and answers no image, so the map shows its grid.
#include <memory>
#include <string>

#include "services/map/StreetMapService.h"
#include "services/map/linux/OfflineTileRenderer.h"
#include "services/map/linux/TileWorker.h"

namespace services {

class OfflineTileSource : public StreetMapService {
public:
    static constexpr int MAX_ZOOM = 17;
    // What the map shows, and whose data it is: the licences of the sea, lake and border data
    // (OpenStreetMap, ODbL; Natural Earth) and of the place names (GeoNames, CC BY 4.0) ask for it.
    static constexpr const char* ATTRIBUTION =
        "Offline map: coasts, borders and places. \xC2\xA9 OpenStreetMap contributors, Natural Earth, GeoNames";

    // cacheRoot: the tile cache folder ("map-tiles" in the data folder); "" keeps no cache.
    OfflineTileSource(const std::shared_ptr<const OfflineBasemap>& basemap, std::shared_ptr<const GazetteerIndex> places,
                      const std::string& cacheRoot);
    // The files at their usual place among the generated resources ("Map/basemap.bin",
    // "Map/places.bin").
    static std::shared_ptr<OfflineTileSource> openDefault(const std::string& cacheRoot);

    void requestTile(const TileId& tile, TileAnswer answered) override;
    int minZoom() const override { return 0; }
    int maxZoom() const override { return _available ? MAX_ZOOM : -1; }
    std::string attribution() const override { return _available ? ATTRIBUTION : ""; }

    bool available() const { return _available; }
    // Where a tile's image is cached; empty without a cache.
    std::string cachePath(const TileId& tile) const;

private:
    OfflineTileRenderer _renderer;
    bool _available = false;
    std::string _cacheFolder;
    std::unique_ptr<TileWorker> _worker = std::make_unique<TileWorker>();  // last: stops first
};

}  // namespace services
