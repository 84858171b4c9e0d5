#pragma once
// The window's help: F1 shows or hides a panel over the app listing every control of the desktop
// stand-in for a phone and what the app's own screens do with them. For the first seconds of a
// run a line at the top says that F1 is there.
#include <SDL2/SDL_events.h>

#include <string>
#include <vector>

namespace host {

struct Control {
    std::string keys;
    std::string does;
};

// Every control, in the order the panel lists them (the README's table follows the portrait one),
// in the words of the orientation: the tabs and the mode swipes follow the controls' edge.
const std::vector<Control>& windowControls(bool landscape);

// Once, by the window host before its frame loop: the panel's drawing pass.
void installHelpOverlay();
// The window host offers every event here first. F1 toggles the panel; while it is up, a click
// or Escape closes it and goes no further (the app underneath is not touched). True: taken.
bool helpOverlayTakes(const SDL_Event& event);

}  // namespace host
