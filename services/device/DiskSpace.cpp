/*
 * Backs the free-space accessor with NoDiskSpace, which reports zero megabytes.
 */
#include "services/device/DiskSpace.h"

#include "services/Services.h"

namespace services {

DiskSpace& Services::diskSpace() { return boundOrNeutral<DiskSpace, NoDiskSpace>("disk space; no space is free", 0); }

}  // namespace services
