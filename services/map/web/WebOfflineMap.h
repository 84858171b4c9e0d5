#pragma once
// The offline basemap in the browser (--tiles offline, the default): the same Cairo-drawn tiles as
// on the desktop, from data the page fetches from its site when the map first asks for a tile and
// keeps in its lasting storage (BasemapDownload). Meanwhile the map shows its grid, with how far
// the download got where the map's credit goes; data that does not check out is refused with a
// log line, and the map keeps its grid until the next visit tries again.
#include <memory>
#include <string>

#include "services/map/StreetMapService.h"

namespace services {

// cacheRoot: the tile cache folder ("map-tiles" in the data folder); the data is kept in the data
// folder's "offline-map".
std::shared_ptr<StreetMapService> makeWebOfflineMap(const std::string& cacheRoot);

}  // namespace services
