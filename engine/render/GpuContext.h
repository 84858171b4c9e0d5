#pragma once
// The GPU context the renderer draws with (OpenGL ES 3). Two kinds:
//   - headless: EGL on Mesa's surfaceless platform, no display or GPU needed (llvmpipe);
//   - a context a host made current itself (the window host's SDL context), adopted with
//     adoptCurrent.
// Either way "the screen" is an off-screen framebuffer of Screen::width() x Screen::height()
// that the renderer keeps sized; present() copies it to the window when there is one. Creating
// the first context installs the renderer into the frame loop's Render stage.
// One context exists at a time; it is current on the main thread while it lives.
#include <functional>
#include <memory>
#include <string>

namespace engine {

class GpuContext {
public:
    // nullptr (and a log line) when EGL or GLES 3 cannot be had. Sets the screen size.
    static std::unique_ptr<GpuContext> createHeadless(int width, int height);

    // Where present() copies the screen when it is not the whole of the window's framebuffer 0:
    // a framebuffer the system hands out for the frame (a browser's AR session's) and its viewport.
    struct PresentTarget {
        unsigned framebuffer = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    struct WindowHooks {
        std::function<void()> swapBuffers;
        std::function<void(int&, int&)> drawableSize;  // the window's framebuffer size in pixels
    };
    // The host has made a GLES 3 context current on this thread; the renderer draws with it and
    // present() copies the screen into the window's framebuffer 0 and swaps. nullptr (and a log
    // line) when the context is not GLES 3 capable.
    static std::unique_ptr<GpuContext> adoptCurrent(WindowHooks hooks);

    static GpuContext* current();

    GpuContext(const GpuContext&) = delete;
    GpuContext& operator=(const GpuContext&) = delete;
    ~GpuContext();

    bool headless() const { return !_hooks.swapBuffers; }
    // Shows the last rendered screen (window contexts); a no-op headless.
    void present();
    // Asked at each present: true (and the target) while the frame goes elsewhere than the window.
    void presentTarget(std::function<bool(PresentTarget&)> target) { _presentTarget = std::move(target); }
    // GL_RENDERER of the context, for the log.
    const std::string& rendererName() const { return _rendererName; }

    // Renderer only: the screen's framebuffer, made or resized to the screen size.
    unsigned screenFramebuffer();
    int screenWidth() const { return _screenWidth; }
    int screenHeight() const { return _screenHeight; }
    // Bumped for every new context: GPU handles from an older one are stale.
    static unsigned generation();

private:
    GpuContext() = default;
    struct Egl;
    std::unique_ptr<Egl> _egl;
    WindowHooks _hooks;
    std::function<bool(PresentTarget&)> _presentTarget;
    std::string _rendererName;
    unsigned _screenFramebuffer = 0, _screenColor = 0, _screenDepth = 0;
    int _screenWidth = 0, _screenHeight = 0;
};

}  // namespace engine
