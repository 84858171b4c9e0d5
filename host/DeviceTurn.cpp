#include "host/DeviceTurn.h"

#include <sstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"

namespace host {
namespace {

bool isLandscape(engine::DeviceOrientation o) {
    return o == engine::DeviceOrientation::LandscapeLeft || o == engine::DeviceOrientation::LandscapeRight;
}

bool screenMayTurnTo(bool landscape) {
    using engine::ScreenOrientation;
    switch (engine::Screen::orientation()) {
        case ScreenOrientation::AutoRotation: return true;
        case ScreenOrientation::Portrait:
        case ScreenOrientation::PortraitUpsideDown: return !landscape;
        case ScreenOrientation::LandscapeLeft:
        case ScreenOrientation::LandscapeRight: return landscape;
    }
    return true;
}

}  // namespace

bool turnDevice() {
    const bool toLandscape = !isLandscape(engine::Input::deviceOrientation());
    engine::Input::deviceOrientation(toLandscape ? engine::DeviceOrientation::LandscapeLeft
                                                 : engine::DeviceOrientation::Portrait);
    const int w = engine::Screen::width(), h = engine::Screen::height();
    const bool screenLandscape = w > h;
    if (screenLandscape == toLandscape || !screenMayTurnTo(toLandscape)) {
        engine::Log::info(std::string("Device turned to ") + (toLandscape ? "landscape" : "portrait") +
                          "; the screen stays " + std::to_string(w) + " x " + std::to_string(h));
        return false;
    }
    engine::Screen::size(h, w);
    engine::Log::info(std::string("Device turned to ") + (toLandscape ? "landscape" : "portrait") + ": screen " +
                      std::to_string(h) + " x " + std::to_string(w));
    return true;
}

bool turnDeviceTo(engine::DeviceOrientation orientation) {
    using engine::DeviceOrientation;
    const bool upright = orientation != DeviceOrientation::FaceUp && orientation != DeviceOrientation::FaceDown &&
                         orientation != DeviceOrientation::Unknown;
    bool turned = false;
    // Between portrait and landscape the screen follows as it does for the R key; the side the
    // phone lies on is then set as asked.
    if (upright && isLandscape(orientation) != isLandscape(engine::Input::deviceOrientation())) turned = turnDevice();
    engine::Input::deviceOrientation(orientation);
    return turned;
}

void initialDeviceOrientation() {
    engine::Input::deviceOrientation(engine::Screen::width() > engine::Screen::height()
                                         ? engine::DeviceOrientation::LandscapeLeft
                                         : engine::DeviceOrientation::Portrait);
}

bool turnRequestedAtFrame(int frame) {
    std::stringstream list(engine::Settings::get("rotate-at-frame"));
    for (std::string item; std::getline(list, item, ',');)
        if (!item.empty() && item == std::to_string(frame)) return true;
    return false;
}

}  // namespace host
