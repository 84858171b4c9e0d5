/*
 * Backs the analytics accessor with NoAnalytics as the neutral type given to boundOrNeutral.
 */
#include "services/device/Analytics.h"

#include "services/Services.h"

namespace services {

Analytics& Services::analytics() { return boundOrNeutral<Analytics, NoAnalytics>("analytics; events are dropped", 0); }

}  // namespace services
