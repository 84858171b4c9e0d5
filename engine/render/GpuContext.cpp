/*
 * Creates or adopts the single OpenGL ES 3 context, owns the off-screen framebuffer that stands
 * for the screen, and copies it to the window. Both factories refuse a second context, then
 * register the new one, raise the generation and attach the RenderDevice, in that order. During a
 * frame screenFramebuffer() supplies the framebuffer at the current screen size, and present()
 * blits it and swaps. The destructor undoes this while the context is still current, and destroys
 * only a context created here.
 */
#include "engine/render/GpuContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "engine/core/Log.h"
#include "engine/input/Screen.h"
#include "engine/render/Gl.h"
#include "engine/render/RenderDevice.h"

namespace engine {
namespace {

// Does not own the context: the factories set it, and the destructor clears it so that another can
// be made.
GpuContext*& currentContext() {
    static GpuContext* c = nullptr;
    return c;
}

// Counts up and is never reset, so a new context does not share a number with an earlier one. The
// first gets 1, as 0 stands for no context.
unsigned& generationCounter() {
    static unsigned g = 0;
    return g;
}

std::string eglErrorText() {
    char text[32];
    // eglGetError also resets the error, so this has to run before any other EGL call.
    std::snprintf(text, sizeof text, "EGL error 0x%04X", eglGetError());
    return text;
}

bool hasGles3() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    // "OpenGL ES 3.2" yields 3. A desktop GL version string lacks the prefix and fails to match,
    // and the string is null when no context is current.
    return version && std::sscanf(version, "OpenGL ES %d", &major) == 1 && major >= 3;
}

}  // namespace

namespace gl {

bool check(std::string_view what) {
    static std::set<std::string> reported;
    bool clean = true;
    // GL can hold several errors at once, and glGetError returns one per call, so the loop drains
    // them; any left over would be blamed on a later check.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        clean = false;
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", e);
        std::string line = "GL error " + std::string(code) + " in " + std::string(what);
        if (reported.insert(line).second) Log::error(line);
    }
    return clean;
}

}  // namespace gl

struct GpuContext::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

std::unique_ptr<GpuContext> GpuContext::createHeadless(int width, int height) {
    if (currentContext()) {
        Log::error("Cannot create a GPU context: one exists already");
        return nullptr;
    }
    // An extension function, so it is looked up at run time instead of being linked.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        Log::error("Cannot create a headless GPU context: EGL has no platform displays");
        return nullptr;
    }
    // The native display parameter is a pointer; EGL_DEFAULT_DISPLAY is a pointer on Mesa's headers
    // and an integer on others (Emscripten's), so it is converted explicitly.
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        Log::error("Cannot create a headless GPU context: no surfaceless EGL display (" + eglErrorText() + ")");
        return nullptr;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // Finding no config is not fatal: the context is then requested without one, and that call
    // decides whether it works.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) config = nullptr;
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    // Made current without any surface, so there is no window framebuffer and drawing needs a
    // framebuffer object, which screenFramebuffer() provides.
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        Log::error("Cannot create a headless GPU context: no GLES 3 context (" + eglErrorText() + ")");
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        eglTerminate(display);
        return nullptr;
    }
    // The constructor is private, so make_unique cannot call it.
    std::unique_ptr<GpuContext> c(new GpuContext());
    c->_egl = std::make_unique<Egl>();
    c->_egl->display = display;
    c->_egl->context = context;
    c->_rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    currentContext() = c.get();
    Screen::size(width, height);
    Texture::gpuHooks().generation = ++generationCounter();
    RenderDevice::attach();
    Log::info("GPU context: headless EGL, " + c->_rendererName + ", screen " + std::to_string(width) + " x " +
              std::to_string(height));
    return c;
}

std::unique_ptr<GpuContext> GpuContext::adoptCurrent(WindowHooks hooks) {
    if (currentContext()) {
        Log::error("Cannot adopt a GPU context: one exists already");
        return nullptr;
    }
    // Asks the context that is current on this thread, so the host must have made it current
    // before calling.
    if (!hasGles3()) {
        Log::error("Cannot adopt the window's GPU context: it is not OpenGL ES 3");
        return nullptr;
    }
    std::unique_ptr<GpuContext> c(new GpuContext());
    c->_hooks = std::move(hooks);
    c->_rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    currentContext() = c.get();
    Texture::gpuHooks().generation = ++generationCounter();
    RenderDevice::attach();
    Log::info("GPU context: window, " + c->_rendererName);
    return c;
}

GpuContext* GpuContext::current() { return currentContext(); }

unsigned GpuContext::generation() { return currentContext() ? generationCounter() : 0; }

GpuContext::~GpuContext() {
    // GL names can only be deleted while their context is current, so this part comes before the
    // EGL teardown. The generation drops to 0 to mark that no context is left.
    if (currentContext() == this) {
        RenderDevice::detach();
        if (_screenFramebuffer) glDeleteFramebuffers(1, &_screenFramebuffer);
        if (_screenColor) glDeleteRenderbuffers(1, &_screenColor);
        if (_screenDepth) glDeleteRenderbuffers(1, &_screenDepth);
        glFinish();
        currentContext() = nullptr;
        Texture::gpuHooks().generation = 0;
    }
    // Empty for an adopted context, which stays the host's to destroy.
    if (_egl) {
        eglMakeCurrent(_egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(_egl->display, _egl->context);
        // The display stays initialised: EGL hands the same one back to the next context, and
        // terminating it under a live driver thread is not worth the risk at exit.
    }
}

unsigned GpuContext::screenFramebuffer() {
    // At least 1 x 1, so a minimised or unset screen still gets a framebuffer with storage.
    const int w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
    if (_screenFramebuffer && w == _screenWidth && h == _screenHeight) return _screenFramebuffer;
    // The names are made once; a later resize only gives the same renderbuffers new storage, so
    // the framebuffer's name stays valid.
    if (!_screenFramebuffer) {
        glGenFramebuffers(1, &_screenFramebuffer);
        glGenRenderbuffers(1, &_screenColor);
        glGenRenderbuffers(1, &_screenDepth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, _screenColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, _screenDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, _screenFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _screenColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _screenDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::error("The screen framebuffer is incomplete at " + std::to_string(w) + " x " + std::to_string(h));
    _screenWidth = w;
    _screenHeight = h;
    // New storage has undefined contents, so it is cleared to opaque black before anything can
    // show it.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl::check("screen framebuffer");
    return _screenFramebuffer;
}

void GpuContext::present() {
    if (!_hooks.swapBuffers) return;
    // Starts as the window's framebuffer 0 at the screen's own size, which stands if neither
    // callback supplies a target.
    PresentTarget target{0, 0, 0, _screenWidth, _screenHeight};
    if (!_presentTarget || !_presentTarget(target))
        if (_hooks.drawableSize) _hooks.drawableSize(target.width, target.height);
    // Before the first screenFramebuffer() call there is nothing to copy, but the buffers are
    // still swapped.
    if (_screenFramebuffer) {
        const int w = target.width, h = target.height;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _screenFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
        // A scissor rectangle left on by earlier drawing would also clip the blit.
        glDisable(GL_SCISSOR_TEST);
        // Equal sizes copy pixel for pixel; otherwise the picture is stretched with filtering, as
        // from 1280 x 720 to 2560 x 1440.
        glBlitFramebuffer(0, 0, _screenWidth, _screenHeight, target.x, target.y, target.x + w, target.y + h,
                          GL_COLOR_BUFFER_BIT, w == _screenWidth && h == _screenHeight ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl::check("present");
    }
    _hooks.swapBuffers();
}

}  // namespace engine
