#include "services/map/StreetMapService.h"

#include "engine/core/Settings.h"
#include "services/Services.h"
#include "services/map/linux/TileSourceBackend.h"

namespace services {

StreetMapService& Services::map() {
    if (auto* source = bound<StreetMapService>()) return *source;
    bind<StreetMapService>(makeTileSource(engine::Settings::get("tiles")));
    return *bound<StreetMapService>();
}

}  // namespace services
