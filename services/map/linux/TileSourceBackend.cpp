/*
 * Adds the offline basemap to the general makeTileSource by passing OfflineTileSource::openDefault
 * as its maker; the fourth argument selects that other overload, so the call does not recurse.
 */
#include "services/map/linux/TileSourceBackend.h"

#include "services/map/linux/OfflineTileSource.h"
#include "services/map/linux/TileSetting.h"

namespace services {

std::shared_ptr<StreetMapService> makeTileSource(const std::string& setting, const std::string& cacheRoot,
                                                 const UrlTileOptions& options) {
    return makeTileSource(setting, cacheRoot, options,
                          [](const std::string& root) { return OfflineTileSource::openDefault(root); });
}

}  // namespace services
