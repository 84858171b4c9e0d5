#pragma once
// How the window asks the user for a picture: the desktop's file chooser portal, else zenity or
// kdialog where one is installed, else a picture dropped on the window, which the user is told about on
// screen (askForDrop) each time a pick waits for one.
#include <functional>
#include <memory>
#include <string>

#include "services/gallery/linux/ImagePicker.h"

namespace services {

// portalBus: the D-Bus address the portal is asked on; empty for the session bus.
std::shared_ptr<ImagePicker> desktopPicker(std::function<void()> askForDrop, const std::string& portalBus = "");

}  // namespace services
