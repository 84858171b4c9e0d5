#pragma once
// An off-screen image that cameras, blits and the UI can draw into, with an optional depth
// buffer. Held through std::shared_ptr. Its colour texture can be used like any texture
// (materials, raw images) and read back with Graphics::readPixels while the target is active.
//
// With a GPU context the target lives on the GPU (created on first use); without one its colour
// texture's CPU pixels stand in for it, so blits and read-back still work, only cameras draw
// nothing.
#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace engine {

class RenderTarget {
public:
    RenderTarget(int width, int height, int depthBits = 24, TextureFormat format = TextureFormat::RGBA32);
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    ~RenderTarget();

    int width() const { return _width; }
    int height() const { return _height; }
    int depthBits() const { return _depthBits; }
    TextureFormat format() const { return _format; }
    std::string name;

    // The target that draws and read-back go to; nullptr = the screen.
    static RenderTarget* active();
    static void active(RenderTarget* target);

    // Usable as a texture in materials and the UI; its GPU handle is the target's colour buffer.
    std::shared_ptr<Texture> colorTexture();

    // GPU side, for the renderer: makes the framebuffer when a context exists (idempotent) and
    // returns its handle, 0 without a context. release() frees the GPU objects; they come back
    // on the next use.
    unsigned framebuffer();
    void release();
    bool isCreated() const { return _framebuffer != 0; }

private:
    int _width, _height, _depthBits;
    TextureFormat _format;
    std::shared_ptr<Texture> _color;
    unsigned _framebuffer = 0;
    unsigned _depthBuffer = 0;
    unsigned _contextGeneration = 0;
};

}  // namespace engine
