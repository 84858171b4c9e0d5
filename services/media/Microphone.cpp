#include "services/media/Microphone.h"

#include <cstdlib>

#include "engine/core/Settings.h"
#include "services/Services.h"
#include "services/media/linux/NoMicrophone.h"
#include "services/media/linux/SdlMicrophone.h"
#include "services/media/linux/ToneMicrophone.h"

namespace services {

// "--microphone": tone (a generated signal), none, system (every capture device, the system's
// default first) or the name of one capture device. Headless runs default to the tone, the window
// to the system's devices.
namespace {

bool headless() {
    if (engine::Settings::has("headless")) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(x11 && *x11) && !(wayland && *wayland) && !engine::Settings::has("window");
}

}  // namespace

Microphone& Services::microphone() {
    if (auto* microphone = bound<Microphone>()) return *microphone;
    const std::string choice = engine::Settings::get("microphone", headless() ? "tone" : "system");
    std::shared_ptr<Microphone> backend;
    if (choice == "tone") backend = std::make_shared<ToneMicrophone>();
    else if (choice == "none") backend = std::make_shared<NoMicrophone>();
    else backend = std::make_shared<SdlMicrophone>(choice == "system" ? "" : choice);
    bind<Microphone>(std::move(backend));
    return *bound<Microphone>();
}

}  // namespace services
