/*
 * Holds two process-wide records, one for the screen and one for the application's life, behind
 * static accessors. The screen setters only store their value. notify updates the application's
 * state first and calls the listeners after, so a listener that asks hasFocus or isBackground gets
 * the new answer. quit only raises a flag; listeners hear of the end through a Quit notice.
 */
#include "engine/input/Screen.h"

#include <utility>

namespace engine {
namespace {

struct ScreenState {
    int width = 1080, height = 1920;
    float dpi = 420;
    ScreenOrientation orientation = ScreenOrientation::AutoRotation;
    int sleepTimeout = 30;
};

ScreenState& screen() {
    static ScreenState s;
    return s;
}

struct AppState {
    bool focus = true, background = false, quit = false, quitAnnounced = false;
    int nextId = 1;
    std::vector<std::pair<int, Application::Listener>> listeners;
};

AppState& app() {
    static AppState s;
    return s;
}

}  // namespace

int Screen::width() { return screen().width; }
int Screen::height() { return screen().height; }
float Screen::dpi() { return screen().dpi; }
ScreenOrientation Screen::orientation() { return screen().orientation; }
void Screen::orientation(ScreenOrientation o) { screen().orientation = o; }
int Screen::sleepTimeout() { return screen().sleepTimeout; }
void Screen::sleepTimeout(int seconds) { screen().sleepTimeout = seconds; }
void Screen::size(int width, int height) {
    screen().width = width;
    screen().height = height;
}
void Screen::dpi(float dpi) { screen().dpi = dpi; }

bool Application::hasFocus() { return app().focus; }
bool Application::isBackground() { return app().background; }
bool Application::quitRequested() { return app().quit; }
void Application::quit() { app().quit = true; }

int Application::addListener(Listener listener) {
    // Ids count up and are not handed out again, so removing an old id a second time does nothing.
    const int id = app().nextId++;
    app().listeners.emplace_back(id, std::move(listener));
    return id;
}

void Application::removeListener(int id) {
    std::erase_if(app().listeners, [id](auto& l) { return l.first == id; });
}

void Application::notify(Notice notice) {
    auto& s = app();
    // A run ends once: a host may report the quit both when asked (window closed) and when its
    // loop stops, and listeners save the app's state on it.
    if (notice == Notice::Quit) {
        // Tests quitAnnounced and not quit, because quit() may have set that flag already and the
        // first Quit notice must still reach the listeners.
        if (s.quitAnnounced) return;
        s.quitAnnounced = true;
    }
    switch (notice) {
        case Notice::FocusGained: s.focus = true; break;
        case Notice::FocusLost: s.focus = false; break;
        case Notice::Background: s.background = true; break;
        case Notice::Foreground: s.background = false; break;
        case Notice::Quit: s.quit = true; break;
        case Notice::LowMemory: break;
    }
    // With the copy, a listener added during a notice first hears the next one, and one removed
    // during it may still get this one.
    auto listeners = s.listeners;  // a listener may remove itself
    for (auto& [id, listener] : listeners) listener(notice);
}

}  // namespace engine
