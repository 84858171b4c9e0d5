/*
 * Backs the torch accessor with NoTorch, which only keeps state.
 */
#include "services/device/Torch.h"

#include "services/Services.h"

namespace services {

Torch& Services::torch() { return boundOrNeutral<Torch, NoTorch>("torch; the device has none", 0); }

}  // namespace services
