#pragma once
// The tile source named by the "tiles" setting, on any host: the offline basemap comes from the
// maker the host passes (it draws with Cairo, which not every host has), the other kinds are
// plain C++ over files and the HTTP service. The setting's forms: services/map/linux/TileSourceBackend.h.
#include <functional>
#include <memory>
#include <string>

#include "services/map/StreetMapService.h"
#include "services/map/linux/UrlTileSource.h"

namespace services {

// The offline basemap's source, its rendered tiles cached under cacheRoot.
using OfflineTileMaker = std::function<std::shared_ptr<StreetMapService>(const std::string& cacheRoot)>;

std::shared_ptr<StreetMapService> makeTileSource(const std::string& setting, const std::string& cacheRoot,
                                                 const UrlTileOptions& options, const OfflineTileMaker& offline);

}  // namespace services
