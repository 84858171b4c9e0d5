/*
 * Gives map code one place to reach its tile source, with NoTileSource as the neutral choice.
 */
#include "services/map/StreetMapService.h"

#include "services/Services.h"
#include "services/map/NoTileSource.h"

namespace services {

StreetMapService& Services::map() {
    return boundOrNeutral<StreetMapService, NoTileSource>("street map; it has no tiles", 0);
}

}  // namespace services
