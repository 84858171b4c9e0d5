#pragma once
// The registry of open screens. A screen is a template under "Screens/", built on demand under
// the main UI canvas and destroyed when closed; the one in front is current. Only the app
// controller opens and closes screens. Every refusal is a log line and no change.
//
// Main thread only.
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Canvas;
}

class ScreenBase;

class ScreenManager {
public:
    ScreenManager() = delete;

    // The canvas every screen is placed under; set once by the controller at start-up.
    static void init(engine::Canvas* pCanvas);
    // Builds the screen from its template and puts it in front, or brings an open one to the front.
    static void openScreen(std::string_view pScreen);
    // Closes the screen built from that path; the one beneath becomes current.
    static void closeScreen(std::string_view pScreen);
    static void closeAllScreens();
    static bool isScreenOpen(std::string_view pScreen);
    static ScreenBase* currentScreen() { return _currentScreen; }
    // The open screens in the order they were built.
    static const std::vector<ScreenBase*>& openScreens() { return _openScreens; }
    // Called every frame by the controller; the screens advance themselves.
    static void update(float dt);

private:
    friend class ScreenBase;
    static void _buildScreen(std::string_view pScreen);
    static void _setCurrentScreen(ScreenBase* pScreen);
    static void _closeScreenBase(ScreenBase* pScreenBase);
    static ScreenBase* _findOpen(std::string_view pScreen);
    // A screen whose object is gone is no longer open or current (so nothing keeps a pointer to it).
    static void _forget(ScreenBase* pScreen);

    static inline std::vector<ScreenBase*> _openScreens;
    static inline ScreenBase* _currentScreen = nullptr;
    static inline engine::Canvas* _canvas = nullptr;
    static inline std::vector<ScreenBase*> _screensToClose;
};
