/*
 * Pairs a colour texture, made at once, with a framebuffer and optional depth buffer made on first
 * use. Both GL handles belong to one context generation: framebuffer() rebuilds them when it has
 * changed, and release() lets them go while keeping the texture. The active target is one shared,
 * non-owning pointer, which the destructor clears if it points to the dying object.
 */
#include "engine/render/RenderTarget.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/GpuContext.h"
#include "engine/render/RenderDevice.h"

namespace engine {
namespace {

RenderTarget*& activeTarget() {
    static RenderTarget* t = nullptr;
    return t;
}

}  // namespace

// Sizes below 1 become 1 and are logged, so 0 x 50 gives 1 x 50; a negative depthBits means no
// depth buffer.
RenderTarget::RenderTarget(int width, int height, int depthBits, TextureFormat format)
    : _width(std::max(1, width)), _height(std::max(1, height)), _depthBits(std::max(0, depthBits)), _format(format) {
    if (width < 1 || height < 1)
        Log::error("RenderTarget of " + std::to_string(width) + " x " + std::to_string(height) +
                   " made 1 pixel at least");
    _color = std::make_shared<Texture>(_width, _height, format, false);
    _color->name = "render target";
}

RenderTarget::~RenderTarget() {
    if (activeTarget() == this) activeTarget() = nullptr;
    release();
}

RenderTarget* RenderTarget::active() { return activeTarget(); }
void RenderTarget::active(RenderTarget* target) { activeTarget() = target; }

std::shared_ptr<Texture> RenderTarget::colorTexture() { return _color; }

unsigned RenderTarget::framebuffer() {
    RenderDevice* device = RenderDevice::get();
    if (!device) return 0;
    // A nonzero handle is not proof enough: it may have been made in an earlier context, where its
    // number meant something else.
    if (_framebuffer && _contextGeneration == GpuContext::generation()) return _framebuffer;
    _framebuffer = _depthBuffer = 0;  // from a context that is gone
    // The colour buffer starts as whatever the CPU pixels hold (cleared, or drawn without a GPU).
    _color->gpuDirty(true);
    const GLuint color = device->textureHandle(_color.get());
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    // The new framebuffer stays bound on this path but not on the early return above, so callers
    // must bind the returned handle themselves.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    if (_depthBits > 0) {
        GLuint depth = 0;
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        // 1 to 16 bits give 16-bit depth without stencil; anything above, 24 or 32 alike, gives
        // 24-bit depth with 8-bit stencil.
        const bool withStencil = _depthBits > 16;
        glRenderbufferStorage(GL_RENDERBUFFER, withStencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16, _width,
                              _height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, withStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depth);
        _depthBuffer = depth;
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::error("Render target " + name + " (" + std::to_string(_width) + " x " + std::to_string(_height) +
                   ") is incomplete on this GPU");
    gl::check("render target");
    _framebuffer = fbo;
    _contextGeneration = GpuContext::generation();
    return _framebuffer;
}

void RenderTarget::release() {
    // Otherwise the handles are only forgotten: in a newer context the same numbers could name
    // other live objects.
    if (_framebuffer && RenderDevice::get() && RenderDevice::onGpuThread() &&
        _contextGeneration == GpuContext::generation()) {
        const GLuint fbo = _framebuffer, depth = _depthBuffer;
        glDeleteFramebuffers(1, &fbo);
        if (depth) glDeleteRenderbuffers(1, &depth);
    }
    _framebuffer = _depthBuffer = 0;
}

}  // namespace engine
