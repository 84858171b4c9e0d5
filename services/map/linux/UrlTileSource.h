#pragma once
// Tiles from a tile server (--tiles url:TEMPLATE, e.g. https://tiles.example/{z}/{x}/{y}.png),
// fetched with the app's HTTP client and kept in an on-disk cache in the data folder so that a
// map seen once shows again without the network. A cached tile younger than a month is used
// as it is; an older one is fetched again, and still used if the server cannot be reached.
// Only images that decode are cached. At most a few requests run at once.
#include <deque>
#include <memory>
#include <string>

#include "services/map/StreetMapService.h"
#include "services/map/linux/TileWorker.h"

namespace services {

class UrlTileSource : public StreetMapService {
public:
    static constexpr int MAX_ZOOM = 19;
    static constexpr int MAX_REQUESTS_AT_ONCE = 6;

    // cacheRoot: the folder under which this template's cache folder is made.
    UrlTileSource(std::string urlTemplate, const std::string& cacheRoot);

    void requestTile(const TileId& tile, TileAnswer answered) override;
    int minZoom() const override { return 0; }
    int maxZoom() const override { return _core->valid ? MAX_ZOOM : -1; }

    std::string tileUrl(const TileId& tile) const;
    const std::string& cacheFolder() const { return _core->cacheFolder; }

private:
    struct Fetch {
        TileId tile;
        TileAnswer answered;
        bool staleCopy;  // a cached image exists, too old to use unless the server fails
    };
    // State that HTTP completions reach; they hold it weakly, so none outlives the source.
    struct Core {
        std::string urlTemplate;
        std::string cacheFolder;
        bool valid = false;
        int running = 0;
        std::deque<Fetch> waiting;
        TileWorker worker;
    };
    static void fetch(const std::shared_ptr<Core>& core, Fetch f);
    static void startWaiting(const std::shared_ptr<Core>& core);
    static std::string cachePath(const Core& core, const TileId& tile);
    static std::string urlOf(const Core& core, const TileId& tile);

    std::shared_ptr<Core> _core = std::make_shared<Core>();
};

}  // namespace services
