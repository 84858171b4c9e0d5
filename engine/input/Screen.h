#pragma once
// The device screen and the application's life as the host reports them.
#include <functional>
#include <vector>

namespace engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

class Screen {
public:
    static int width();
    static int height();
    static float dpi();
    static ScreenOrientation orientation();  // AutoRotation: follows the device
    static void orientation(ScreenOrientation o);
    // Seconds of idle before the screen dims; -1 is never.
    static int sleepTimeout();
    static void sleepTimeout(int seconds);
    static constexpr int NEVER_SLEEP = -1;

    // Host side.
    static void size(int width, int height);
    static void dpi(float dpi);
};

class Application {
public:
    enum class Notice { FocusGained, FocusLost, Background, Foreground, LowMemory, Quit };
    using Listener = std::function<void(Notice)>;

    static bool hasFocus();
    static bool isBackground();
    static bool quitRequested();
    // Asks the host to end the run after this frame.
    static void quit();

    // Returns an id for removeListener.
    static int addListener(Listener listener);
    static void removeListener(int id);

    // Host side.
    static void notify(Notice notice);
};

}  // namespace engine
