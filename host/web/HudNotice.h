#pragma once
// A notice for the camera HUD's notice box from a device's answer that may come at any time: the
// browser's answer to the camera comes while the app is still loading, before the HUD is there to
// show it. It shows once the HUD is the screen on top, and again each time the HUD comes back on
// top (from the map, a preview, the pause screen) for as long as `holds` says it is still true.
#include <functional>

#include "qz/assets/Manifest.h"

namespace host {

void noticeOnTheHud(const Manifest::Data::SpriteIndex& notice, std::function<bool()> holds);

}  // namespace host
