#include "host/DeviceTurn.h"

#include <optional>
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

bool isUpright(engine::DeviceOrientation o) {
    return o != engine::DeviceOrientation::FaceUp && o != engine::DeviceOrientation::FaceDown &&
           o != engine::DeviceOrientation::Unknown;
}

// The shape the screen should have: landscape or not, or nothing asked (no lock and the phone
// lying flat).
std::optional<bool> landscapeWanted() {
    using engine::ScreenOrientation;
    switch (engine::Screen::orientation()) {
        case ScreenOrientation::Portrait:
        case ScreenOrientation::PortraitUpsideDown: return false;
        case ScreenOrientation::LandscapeLeft:
        case ScreenOrientation::LandscapeRight: return true;
        case ScreenOrientation::AutoRotation: break;
    }
    const engine::DeviceOrientation held = engine::Input::deviceOrientation();
    if (!isUpright(held)) return std::nullopt;
    return isLandscape(held);
}

std::string sizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

bool screenHasItsWantedShape() {
    const int w = engine::Screen::width(), h = engine::Screen::height();
    const std::optional<bool> landscape = landscapeWanted();
    return !landscape || w == h || (w > h) == *landscape;
}

// Swaps the screen's sides when its shape is not the one wanted.
bool turnScreenIfWanted() {
    if (screenHasItsWantedShape()) return false;
    engine::Screen::size(engine::Screen::height(), engine::Screen::width());
    return true;
}

// How long the screen has had the other shape than the one wanted.
float wrongShapeFor = 0;

}  // namespace

bool turnDevice() {
    const bool toLandscape = !isLandscape(engine::Input::deviceOrientation());
    engine::Input::deviceOrientation(toLandscape ? engine::DeviceOrientation::LandscapeLeft
                                                 : engine::DeviceOrientation::Portrait);
    const bool turned = turnScreenIfWanted();
    engine::Log::info(std::string("Device turned to ") + (toLandscape ? "landscape" : "portrait") +
                      (turned ? ": screen " : "; the screen stays ") +
                      sizeText(engine::Screen::width(), engine::Screen::height()));
    return turned;
}

bool turnDeviceTo(engine::DeviceOrientation orientation) {
    // Between portrait and landscape the screen follows as it does for the R key; the side the
    // phone lies on is then set as asked.
    bool turned = false;
    if (isUpright(orientation) && isLandscape(orientation) != isLandscape(engine::Input::deviceOrientation()))
        turned = turnDevice();
    engine::Input::deviceOrientation(orientation);
    return turned;
}

bool keepScreenToItsLock(float dt) {
    if (screenHasItsWantedShape()) {
        wrongShapeFor = 0;
        return false;
    }
    wrongShapeFor += dt;
    if (wrongShapeFor < SCREEN_TURN_DELAY) return false;
    wrongShapeFor = 0;
    turnScreenIfWanted();
    engine::Log::info("Screen turned to its lock or the device: " +
                      sizeText(engine::Screen::width(), engine::Screen::height()));
    return true;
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
