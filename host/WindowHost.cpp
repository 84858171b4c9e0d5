// The desktop window: a phone-shaped SDL window with a GLES 3 context. The mouse is finger 0,
// its wheel a pinch, R turns the device, Escape is the back key, F1 the help panel.
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/audio/AudioMixer.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/GpuContext.h"
#include "host/ArDesktopControls.h"
#include "host/DeviceTurn.h"
#include "host/HelpOverlay.h"
#include "host/Hosts.h"
#include "host/LinuxServices.h"
#include "host/QuietAudioLibraries.h"
#include "host/RunStart.h"
#include "host/ScenarioRunner.h"
#include "host/Screenshot.h"
#include "host/ScreenLimit.h"
#include "host/StartScene.h"
#include "host/TorchIndicator.h"
#include "host/WheelPinch.h"
#include "host/WindowEvents.h"
#include "host/WindowFit.h"
#include "host/WindowNotice.h"

namespace host {
namespace {

using engine::Application;

struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    ~Window() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // Window coordinates to screen pixels: bottom-left origin, y up. The window may show the
    // screen smaller than it renders (a screen larger than the display), so the mapping goes by
    // the screen's size, not the drawable's.
    glm::vec2 toScreen(int x, int y) const {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        const float sx = static_cast<float>(engine::Screen::width()) / static_cast<float>(std::max(1, ww));
        const float sy = static_cast<float>(engine::Screen::height()) / static_cast<float>(std::max(1, wh));
        return {x * sx, engine::Screen::height() - y * sy};
    }

    // A window the user resized renders at its new size, less the scale it is shown at.
    void syncScreenSize() const {
        int ww = 0, wh = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        if (ww == fittedW && wh == fittedH) return;  // the size this host gave it: the screen stays
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        const int sw = static_cast<int>(std::lround(static_cast<float>(dw) / scale)),
                  sh = static_cast<int>(std::lround(static_cast<float>(dh) / scale));
        if (dw > 0 && dh > 0 && (sw != engine::Screen::width() || sh != engine::Screen::height()))
            engine::Screen::size(sw, sh);
    }

    // The display's usable area (without panels and docks) for the display the window is on.
    Area usableArea() const {
        SDL_Rect r{};
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
        if (SDL_GetDisplayUsableBounds(display, &r) != 0) return {};
        return {r.x, r.y, r.w, r.h};
    }

    // Sizes the window to show the whole screen, scaled down where the display is too small, and
    // keeps it inside the display's usable area.
    void fit(int screenW, int screenH, const char* why) {
        int ww = 1, wh = 1, dw = 1, dh = 1, x = 0, y = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        SDL_GetWindowPosition(window, &x, &y);
        const float density = static_cast<float>(std::max(1, dw)) / static_cast<float>(std::max(1, ww));
        const WindowPlacement p =
            fitWindow(static_cast<int>(std::lround(static_cast<float>(screenW) / density)),
                      static_cast<int>(std::lround(static_cast<float>(screenH) / density)), usableArea(), x, y);
        scale = p.scale;
        fittedW = p.w;
        fittedH = p.h;
        if (p.w != ww || p.h != wh) SDL_SetWindowSize(window, p.w, p.h);
        if (p.x != x || p.y != y) SDL_SetWindowPosition(window, p.x, p.y);
        engine::Log::info(std::string(why) + ": " + std::to_string(p.w) + " x " + std::to_string(p.h) + " at (" +
                          std::to_string(p.x) + ", " + std::to_string(p.y) + "), showing the " +
                          std::to_string(screenW) + " x " + std::to_string(screenH) + " screen at " +
                          std::to_string(static_cast<int>(std::lround(p.scale * 100))) + "%");
    }

    // The window turns with the screen (the R key, a scenario's orientation step, a lock the app
    // set or lifted): when the screen's long side is across and the window's is not, or the other
    // way round, the window takes the screen's shape, within the display.
    void followScreen() {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        const int sw = engine::Screen::width(), sh = engine::Screen::height();
        if (ww == wh || sw == sh || (sw > sh) == (ww > wh)) return;
        fit(sw, sh, "Window turned with the screen");
    }

    float scale = 1;
    int fittedW = -1, fittedH = -1;
};

void handle(const Window& w, WheelPinch& pinch, const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEWHEEL:
            if (e.wheel.which != SDL_TOUCH_MOUSEID && e.wheel.y != 0) {
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                const float steps =
                    static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
                pinch.notch(w.toScreen(x, y), steps);
            }
            break;
        case SDL_QUIT: Application::notify(Application::Notice::Quit); break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                engine::Input::fingerDown(0, w.toScreen(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if ((e.motion.state & SDL_BUTTON_LMASK) && e.motion.which != SDL_TOUCH_MOUSEID)
                engine::Input::fingerMove(0, w.toScreen(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                engine::Input::fingerUp(0, w.toScreen(e.button.x, e.button.y));
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_r) turnDevice();
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) engine::Input::pressBackKey();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED: w.syncScreenSize(); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: Application::notify(Application::Notice::FocusGained); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: Application::notify(Application::Notice::FocusLost); break;
                case SDL_WINDOWEVENT_MINIMIZED: Application::notify(Application::Notice::Background); break;
                case SDL_WINDOWEVENT_RESTORED: Application::notify(Application::Notice::Foreground); break;
                default: break;
            }
            break;
        case SDL_APP_LOWMEMORY: Application::notify(Application::Notice::LowMemory); break;
        default: break;
    }
}

bool open(Window& w, int width, int height) {
    // EGL on X11 as well, the same driver path as the headless host.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        engine::Log::info(std::string("No window: ") + SDL_GetError());
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The scene draws into the off-screen screen buffer; the window only receives copies.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    w.window = SDL_CreateWindow("Ormaline (F1: help)", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w.window) {
        engine::Log::info(std::string("No window: ") + SDL_GetError());
        return false;
    }
    w.context = SDL_GL_CreateContext(w.window);
    if (!w.context || SDL_GL_MakeCurrent(w.window, w.context) != 0) {
        engine::Log::info(std::string("No GLES 3 context for the window: ") + SDL_GetError());
        return false;
    }
    SDL_GL_SetSwapInterval(1);
    return true;
}

}  // namespace

bool WindowHost::available() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

int WindowHost::run(int width, int height, int frames, bool& opened) {
    Window w;
    opened = open(w, width, height);
    if (!opened) return 0;
    SDL_Window* sdlWindow = w.window;
    auto gpu = engine::GpuContext::adoptCurrent(
        {[sdlWindow] {
             int dw = 0, dh = 0;
             SDL_GL_GetDrawableSize(sdlWindow, &dw, &dh);
             drawTorchIndicator(dw, dh);
             SDL_GL_SwapWindow(sdlWindow);
         },
         [sdlWindow](int& dw, int& dh) { SDL_GL_GetDrawableSize(sdlWindow, &dw, &dh); }});
    if (!gpu) {
        opened = false;
        return 0;
    }
    if (std::string tooLarge = screenBeyondGpu(width, height); !tooLarge.empty()) {
        std::fprintf(stderr, "ormaline: %s\n", tooLarge.c_str());
        return 2;
    }
    if (!acceptRun()) return 2;
    bindLinuxServices(true);
    engine::Screen::size(width, height);
    w.fit(width, height, "Window placed");
    initialDeviceOrientation();
    engine::Log::info("Window host: " + std::to_string(engine::Screen::width()) + " x " +
                      std::to_string(engine::Screen::height()) + " (" + SDL_GetCurrentVideoDriver() + ")");
    installArDesktopControls();
    quietAudioLibraries();
    engine::AudioMixer::openDevice();
    loadStartScene();
    // After the start scene: its canvas has registered its drawing by now, and the help is
    // drawn over it.
    installHelpOverlay();
    installWindowNotice();

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    WheelPinch pinch;
    ScenarioRunner* scenario = ScenarioRunner::active();
    for (int frame = 1; (frames < 0 || frame <= frames) && !Application::quitRequested(); ++frame) {
        const auto now = Clock::now();
        // A stall (a dragged window, a breakpoint) must not become one giant step.
        const float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
        last = now;
        engine::Input::beginFrame(dt);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (helpOverlayTakes(e)) continue;
            handle(w, pinch, e);
            for (auto& handler : windowEventHandlers()) handler(e);
        }
        pinch.frame(dt);
        if (turnRequestedAtFrame(frame)) turnDevice();
        if (scenario && scenario->beforeFrame(dt) == ScenarioRunner::Verdict::Failed) break;
        keepScreenToItsLock(dt);
        w.followScreen();
        engine::FrameLoop::tick(dt);
        gpu->present();
    }
    Application::notify(Application::Notice::Quit);
    return finishRun(scenario ? ScenarioRunner::exitCode(scenario->runEnded()) : 0);
}

}  // namespace host
