/*
 * Tests the old state before overwriting it, so repeating on() or off() logs nothing.
 */
#include "services/device/linux/DesktopTorch.h"

#include "engine/core/Log.h"

namespace services {

void DesktopTorch::on() {
    if (!_on) engine::Log::info("Torch on");
    _on = true;
}

void DesktopTorch::off() {
    if (_on) engine::Log::info("Torch off");
    _on = false;
}

}  // namespace services
