#pragma once
// Tiles from a folder laid out as {z}/{x}/{y}.png (--tiles dir:DIR), as tile download tools
// write them. The zoom range is that of the numbered zoom folders present when it opens.
#include <memory>
#include <string>

#include "services/map/StreetMapService.h"
#include "services/map/linux/TileWorker.h"

namespace services {

class DirectoryTileSource : public StreetMapService {
public:
    explicit DirectoryTileSource(std::string folder);

    void requestTile(const TileId& tile, TileAnswer answered) override;
    int minZoom() const override { return _minZoom; }
    int maxZoom() const override { return _maxZoom; }
    // The file of a tile: made of the folder and three numbers only.
    std::string tilePath(const TileId& tile) const;

private:
    std::string _folder;
    int _minZoom = 0, _maxZoom = -1;  // no zoom folder: nothing to serve
    std::unique_ptr<TileWorker> _worker = std::make_unique<TileWorker>();
};

}  // namespace services
