/*
 * Copies, reads and clears whole images, on the GPU when RenderDevice::get() returns a device and
 * on the target's CPU pixels otherwise. Both blit overloads reduce their input to a texture, a
 * scale/offset, a tint and a blend flag and meet in blitWith, which picks the path. Reading goes
 * through readPixels, which works on the active render target, so readBack switches that shared
 * state and puts it back. A null target means the screen, and the screen can be used only with a
 * device.
 */
#include "engine/render/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Material.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

// Drops back-to-back repeats only: the sequence A, A, B, A logs A, B, A. The remembered line is
// shared by all callers, so a failure repeated every frame does not flood the log.
void logOnce(const std::string& line) {
    static std::string last;
    if (line != last) Log::error(line);
    last = line;
}

glm::vec4 bilinear(const Texture& t, float x, float y) {
    // floor, not a plain cast, keeps the fractions in 0..1 left of the first texel centre: x =
    // -0.5 gives x0 = -1 and fx = 0.5, where truncation would give 0 and -0.5. At the borders this
    // asks getPixel for coordinates just outside the image, such as -1 or the width.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    const glm::vec4 a = t.getPixel(x0, y0), b = t.getPixel(x0 + 1, y0);
    const glm::vec4 c = t.getPixel(x0, y0 + 1), d = t.getPixel(x0 + 1, y0 + 1);
    return glm::mix(glm::mix(a, b, fx), glm::mix(c, d, fx), fy);
}

// Without a GPU the target's CPU pixels are its contents: the same picture drawn on the CPU.
void blitOnCpu(const Texture& source, glm::vec4 st, glm::vec4 color, bool blend, RenderTarget& target) {
    Texture& dst = *target.colorTexture();
    const int w = dst.width(), h = dst.height();
    // A source without pixels counts as white, so the blit becomes a fill with the tint colour.
    const bool empty = source.width() == 0 || source.height() == 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Samples at pixel centres. For x = 0, w = 4 and no scaling u is 0.125; on a source 8
            // wide that is texel position 0.125 * 8 - 0.5 = 0.5, halfway between texels 0 and 1.
            // At equal sizes the position is a whole number and the copy is exact.
            const float u = (x + 0.5f) / w * st.x + st.z, v = (y + 0.5f) / h * st.y + st.w;
            glm::vec4 c =
                empty ? glm::vec4(1.0f) : bilinear(source, u * source.width() - 0.5f, v * source.height() - 0.5f);
            c *= color;
            if (blend) {
                const glm::vec4 under = dst.getPixel(x, y);
                // Source-over with straight alpha: red at alpha 0.25 over opaque blue gives (0.25,
                // 0, 0.75) with alpha 0.25 + 1 * 0.75 = 1.
                c = glm::vec4(glm::vec3(c) * c.a + glm::vec3(under) * (1 - c.a), c.a + under.a * (1 - c.a));
            } else {
                c.a = 1.0f;
            }
            dst.setPixel(x, y, c);
        }
}

void blitWith(const Texture* source, glm::vec4 st, glm::vec4 color, bool blend, RenderTarget* destination) {
    // Source and destination would be the same memory: the CPU loop would sample pixels it had
    // already overwritten, and OpenGL leaves the result of such a draw undefined. Comparing the
    // textures also catches a target passed by way of its colour texture.
    if (destination && source == destination->colorTexture().get()) {
        logOnce("Graphics::blit: a render target cannot be copied onto itself");
        return;
    }
    if (RenderDevice* d = RenderDevice::get()) {
        int w = 0, h = 0;
        // bindTarget comes first because the draw goes to whatever is bound; the size it reports
        // is not needed here.
        d->bindTarget(destination, w, h);
        d->drawFullScreen(d->textureHandle(source), st, color, blend);
        gl::check("blit");
        return;
    }
    if (!destination) {
        logOnce("Graphics::blit: there is no screen without a GPU context");
        return;
    }
    // Stands in for a null source. Its zero size sends blitOnCpu down the white branch, so a
    // material without a texture paints its plain colour.
    static const Texture white(0, 0);
    blitOnCpu(source ? *source : white, st, color, blend, *destination);
}

}  // namespace

bool Graphics::hasContext() { return GpuContext::current() != nullptr; }

void Graphics::blit(const Texture& source, RenderTarget* destination) {
    blitWith(&source, {1, 1, 0, 0}, glm::vec4(1.0f), false, destination);
}

void Graphics::blit(Material& material, RenderTarget* destination) {
    const Texture* source = material.mainTexture().get();
    glm::vec4 st = material.mainTextureScaleOffset();
    // Only a camera background needs the destination's size, to work out its crop. The other kinds
    // stretch to fill with the material's own scale and offset.
    if (material.kind() == MaterialKind::CameraBackground && source) {
        const int w = destination             ? destination->width()
                      : GpuContext::current() ? GpuContext::current()->screenWidth()
                                              : 0;
        const int h = destination             ? destination->height()
                      : GpuContext::current() ? GpuContext::current()->screenHeight()
                                              : 0;
        // The crop is combined with the material's own scale and offset instead of replacing it,
        // so both take effect.
        st = detail::chainScaleOffset(detail::coverScaleOffset(source->width(), source->height(), w, h), st);
    }
    // Only transparent materials blend with what is already there; the rest overwrite it.
    blitWith(source, st, material.effectiveColor(), material.kind() == MaterialKind::Transparent, destination);
}

bool Graphics::readPixels(Texture& destination, int x, int y, int w, int h, int destX, int destY) {
    RenderTarget* source = RenderTarget::active();
    RenderDevice* d = RenderDevice::get();
    int sw = 0, sh = 0;
    if (source) {
        sw = source->width();
        sh = source->height();
    } else if (d) {
        // Relies on a context being current whenever a device exists, since the pointer is used
        // unchecked.
        sw = GpuContext::current()->screenWidth();
        sh = GpuContext::current()->screenHeight();
    } else {
        Log::error("Graphics::readPixels: there is no screen to read without a GPU context");
        return false;
    }
    // Both rectangles are checked before anything is written, so a refused call leaves the
    // destination untouched. A rectangle 8 wide at x = 60 of a 64-wide source ends at 68 and is
    // refused.
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > sw || y + h > sh) {
        Log::error("Graphics::readPixels: the rectangle (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                   std::to_string(w) + ", " + std::to_string(h) + ") is not inside the " + std::to_string(sw) + " x " +
                   std::to_string(sh) + " source");
        return false;
    }
    if (destX < 0 || destY < 0 || destX + w > destination.width() || destY + h > destination.height()) {
        Log::error("Graphics::readPixels: " + std::to_string(w) + " x " + std::to_string(h) + " pixels at (" +
                   std::to_string(destX) + ", " + std::to_string(destY) + ") do not fit the " +
                   std::to_string(destination.width()) + " x " + std::to_string(destination.height()) + " destination");
        return false;
    }
    std::vector<uint8_t>& out = destination.pixels();
    const size_t rowBytes = static_cast<size_t>(w) * 4, destStride = static_cast<size_t>(destination.width()) * 4;
    if (d) {
        int tw = 0, th = 0;
        d->bindTarget(source, tw, th);
        // Makes GL pack rows without padding whatever alignment was set before. With an alignment
        // of 8, a row of 3 pixels (12 bytes) would take 16 and run past the buffers sized here.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL writes the rows one straight after another, which matches the destination only when
        // they span its full width. Otherwise they go through a temporary buffer: 2 pixels into a
        // texture 5 wide means 8-byte rows placed 20 bytes apart.
        if (destX == 0 && w == destination.width()) {
            glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data() + destStride * static_cast<size_t>(destY));
        } else {
            std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(h));
            glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
            for (int r = 0; r < h; ++r)
                std::memcpy(out.data() + destStride * static_cast<size_t>(destY + r) + static_cast<size_t>(destX) * 4,
                            rows.data() + rowBytes * static_cast<size_t>(r), rowBytes);
        }
        if (!gl::check("readPixels")) return false;
    } else {
        // source cannot be null here, because no target and no device already returned above.
        const Texture& src = *source->colorTexture();
        const size_t srcStride = static_cast<size_t>(src.width()) * 4;
        for (int r = 0; r < h; ++r)
            std::memcpy(out.data() + destStride * static_cast<size_t>(destY + r) + static_cast<size_t>(destX) * 4,
                        src.pixels().data() + srcStride * static_cast<size_t>(y + r) + static_cast<size_t>(x) * 4,
                        rowBytes);
    }
    // RGB24 textures also take four bytes a pixel here, so the alpha copied from the source is
    // replaced by opaque.
    if (destination.format() == TextureFormat::RGB24)
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                out[destStride * static_cast<size_t>(destY + r) + static_cast<size_t>(destX + c) * 4 + 3] = 255;
    // Marks the CPU pixels as newer than the GPU copy. Nothing is uploaded here; readBack does
    // that with apply().
    destination.gpuDirty(true);
    return true;
}

bool Graphics::readBack(RenderTarget* source, Texture& destination) {
    RenderTarget* previous = RenderTarget::active();
    RenderTarget::active(source);
    // The rectangle takes its size from the destination, so one larger than the source is refused
    // and a smaller one receives only the bottom-left part.
    const bool read = readPixels(destination, 0, 0, destination.width(), destination.height());
    // Restored before the result is looked at, so a failed read also leaves the caller's target
    // active.
    RenderTarget::active(previous);
    if (read) destination.apply();
    return read;
}

std::shared_ptr<Texture> Graphics::readBack(RenderTarget* source, TextureFormat format) {
    int width = 0, height = 0;
    if (source) {
        width = source->width();
        height = source->height();
    } else if (GpuContext* gpu = GpuContext::current()) {
        width = gpu->screenWidth();
        height = gpu->screenHeight();
    }
    if (width <= 0 || height <= 0) {
        Log::error("Graphics::readBack: there is no screen to read without a GPU context");
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(width, height, format, false);
    // The other overload does the switching of targets and has readPixels log any failure, so
    // nothing is logged again here.
    if (!readBack(source, *texture)) return nullptr;
    return texture;
}

void Graphics::clear(RenderTarget* destination, glm::vec4 color) {
    if (RenderDevice* d = RenderDevice::get()) {
        int w = 0, h = 0;
        d->bindTarget(destination, w, h);
        glClearColor(color.r, color.g, color.b, color.a);
        // glClear obeys the depth mask: if an earlier draw had turned depth writes off, the old
        // depth values would survive the clear. The mask stays on afterwards.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        return;
    }
    if (!destination) {
        logOnce("Graphics::clear: there is no screen without a GPU context");
        return;
    }
    // The CPU path fills colour only. Each channel is clamped before rounding, as a value outside
    // 0..255 would wrap in a byte: 1.7 becomes 255 and 0.5 becomes lround(127.5) = 128.
    auto& t = *destination->colorTexture();
    t.fill({static_cast<uint8_t>(std::lround(std::clamp(color.r, 0.f, 1.f) * 255)),
            static_cast<uint8_t>(std::lround(std::clamp(color.g, 0.f, 1.f) * 255)),
            static_cast<uint8_t>(std::lround(std::clamp(color.b, 0.f, 1.f) * 255)),
            static_cast<uint8_t>(std::lround(std::clamp(color.a, 0.f, 1.f) * 255))});
}

}  // namespace engine
