#pragma once
// The tile source named by the "tiles" setting:
//   mbtiles:FILE   an MBTiles database
//   dir:DIR        a folder of {z}/{x}/{y}.png
//   url:TEMPLATE   a tile server, cached under cacheRoot (the host gives "map-tiles" in the data folder)
//   (unset)/offline  the offline basemap drawn from the build's data (the grid without it)
//   none           no tiles: the neutral grid everywhere
// Anything else is logged and treated as no source. This is the Linux host's: the offline basemap
// drawn with Cairo (services/map/linux/TileSetting.h takes the rest on any host).
#include <memory>
#include <string>

#include "services/map/StreetMapService.h"
#include "services/map/linux/UrlTileSource.h"

namespace services {

// options: what a url: source takes besides its address (its credit, its cache's bound).
std::shared_ptr<StreetMapService> makeTileSource(const std::string& setting, const std::string& cacheRoot,
                                                 const UrlTileOptions& options = {});

}  // namespace services
