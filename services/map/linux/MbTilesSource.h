#pragma once
// Tiles from an MBTiles file (--tiles mbtiles:FILE): an SQLite database with a "tiles" table
// (zoom_level, tile_column, tile_row counted from the south, tile_data) and a "metadata" table
// (minzoom, maxzoom, format). Opened read-only; every query binds its values. Only raster tiles
// (PNG, JPEG) can be drawn: a vector-tile file is refused with a log line. Its "attribution"
// metadata is the credit shown on the map.
#include <memory>
#include <string>

#include "services/map/StreetMapService.h"
#include "services/map/linux/TileWorker.h"

struct sqlite3;

namespace services {

class MbTilesSource : public StreetMapService {
public:
    explicit MbTilesSource(const std::string& path);
    ~MbTilesSource() override;

    void requestTile(const TileId& tile, TileAnswer answered) override;
    int minZoom() const override { return _minZoom; }
    int maxZoom() const override { return _maxZoom; }
    // The metadata's "attribution", its markup left out.
    std::string attribution() const override { return _attribution; }
    bool isOpen() const { return _db != nullptr; }

private:
    sqlite3* _db = nullptr;  // used on the worker only once opened
    int _minZoom = 0, _maxZoom = 0;
    std::string _attribution;
    std::unique_ptr<TileWorker> _worker;  // declared last: it stops before the database closes
};

}  // namespace services
