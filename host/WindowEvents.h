#pragma once
// Extra handling of the window host's SDL events (desktop stand-ins for phone sensors and the
// like). Handlers see every event after the host has turned it into input, in the order added.
#include <SDL2/SDL_events.h>

#include <functional>
#include <vector>

namespace host {

void addWindowEventHandler(std::function<void(const SDL_Event&)> handler);

// The window host's side.
const std::vector<std::function<void(const SDL_Event&)>>& windowEventHandlers();

}  // namespace host
