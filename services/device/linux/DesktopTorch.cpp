#include "services/device/linux/DesktopTorch.h"

#include "engine/core/Log.h"
#include "services/Services.h"

namespace services {

void DesktopTorch::on() {
    if (!_on) engine::Log::info("Torch on");
    _on = true;
}

void DesktopTorch::off() {
    if (_on) engine::Log::info("Torch off");
    _on = false;
}

Torch& Services::torch() {
    if (auto* t = bound<Torch>()) return *t;
    bind<Torch>(std::make_shared<DesktopTorch>());
    return *bound<Torch>();
}

}  // namespace services
