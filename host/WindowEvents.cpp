/*
 * Keeps one shared list of event handlers that the window loop walks in order.
 */
#include "host/WindowEvents.h"

namespace host {
namespace {

std::vector<std::function<void(const SDL_Event&)>>& handlers() {
    static std::vector<std::function<void(const SDL_Event&)>> list;
    return list;
}

}  // namespace

void addWindowEventHandler(std::function<void(const SDL_Event&)> handler) {
    // An empty function is dropped, since calling one would throw.
    if (handler) handlers().push_back(std::move(handler));
}

const std::vector<std::function<void(const SDL_Event&)>>& windowEventHandlers() { return handlers(); }

}  // namespace host
