#pragma once
// Whole-image operations on render targets and the screen: full-screen blits and read-back.
#include <memory>

#include "engine/render/Texture.h"

namespace engine {

class Material;
class RenderTarget;

class Graphics {
public:
    // True while a GPU context is current (headless EGL or the window's).
    static bool hasContext();

    // Draws source over the whole destination, scaled to its size; nullptr = the screen.
    static void blit(const Texture& source, RenderTarget* destination);
    // Draws the material's main texture (tinted by its colours) over the whole destination.
    // Camera-background materials keep the picture's aspect ratio and crop, as the live view does.
    static void blit(Material& material, RenderTarget* destination);

    // Reads the rectangle (x, y, w, h) of the active render target (or the screen) into
    // destination's CPU pixels at (destX, destY). Rows are bottom-up. The rectangle must lie
    // inside the source and fit the destination at (destX, destY); otherwise false and a log line.
    static bool readPixels(Texture& destination, int x, int y, int w, int h, int destX = 0, int destY = 0);

    // The whole of source (nullptr = the screen) as a new texture of the given format, uploaded so
    // it draws at once. Whichever target was active before is active again afterwards, so a caller
    // in the middle of drawing elsewhere is not cut off. nullptr (and readPixels' log line) when
    // it cannot be read.
    static std::shared_ptr<Texture> readBack(RenderTarget* source, TextureFormat format = TextureFormat::RGB24);
    // The same into a texture the caller keeps (one read a frame need not allocate one a frame);
    // it must have the source's size.
    static bool readBack(RenderTarget* source, Texture& destination);

    // Clears the destination (nullptr = the screen) to a colour.
    static void clear(RenderTarget* destination, glm::vec4 color);
};

}  // namespace engine
