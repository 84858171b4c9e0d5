/*
 * Holds an image as four bytes per pixel, whatever its format, and records what the GPU copy still
 * lacks. Pixel writes and resizing only set the dirty flag; apply and applyRegion then call the
 * upload hook, if the renderer has set one. Nothing here talks to the graphics API itself: uploads
 * and releases both go through the shared hooks, and a handle counts only while its context
 * generation is the current one.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Clamping comes before scaling, so 1.2 gives 255 instead of wrapping round. Rounding is to the
// nearest: 0.5 becomes 127.5, stored as 128.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

Texture::GpuHooks& Texture::gpuHooks() {
    static GpuHooks hooks;
    return hooks;
}

// _pixels is sized from the members _width and _height, not the parameters, so a negative size
// makes an empty image; this relies on both being declared before _pixels.
Texture::Texture(int width, int height, TextureFormat format, bool mipmaps)
    : _width(std::max(0, width)),
      _height(std::max(0, height)),
      _format(format),
      _mipmaps(mipmaps),
      _pixels(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4, 0) {
    // RGB24 pixels still carry an alpha byte; it starts at 255, and the pixel setters and fill
    // hold it there.
    if (_format == TextureFormat::RGB24)
        for (size_t i = 3; i < _pixels.size(); i += 4) _pixels[i] = 255;
}

Texture::~Texture() { releaseGpu(); }

void Texture::releaseGpu() {
    // gpuHandle() gives 0 for a handle from an earlier context, so a stale number is not passed to
    // release, where it could name another texture.
    const unsigned handle = gpuHandle();
    if (handle && gpuHooks().release) gpuHooks().release(handle);
    _gpuHandle = 0;
    _gpuDirty = true;
}

glm::vec4 Texture::getPixel(int x, int y) const {
    const Color32 c = getPixel32(x, y);
    return glm::vec4(c.r, c.g, c.b, c.a) / 255.0f;
}

void Texture::setPixel(int x, int y, const glm::vec4& color) {
    setPixel32(x, y, {toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a)});
}

Color32 Texture::getPixel32(int x, int y) const {
    // With no pixels to read, the answer is Color32's default: black with alpha 255.
    if (_width == 0 || _height == 0 || _pixels.empty()) return {};
    x = std::clamp(x, 0, _width - 1);
    y = std::clamp(y, 0, _height - 1);
    const uint8_t* p = &_pixels[(static_cast<size_t>(y) * _width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Texture::setPixel32(int x, int y, Color32 c) {
    // Unlike reads, writes outside the image are dropped, not moved to the edge.
    if (x < 0 || y < 0 || x >= _width || y >= _height || _pixels.empty()) return;
    if (_format == TextureFormat::RGB24) c.a = 255;
    uint8_t* p = &_pixels[(static_cast<size_t>(y) * _width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
    _gpuDirty = true;
}

std::vector<glm::vec4> Texture::getPixels(int x, int y, int w, int h) const {
    std::vector<glm::vec4> out;
    out.reserve(static_cast<size_t>(std::max(0, w)) * static_cast<size_t>(std::max(0, h)));
    // Parts of the rectangle outside the image repeat its edge pixels, as getPixel clamps.
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) out.push_back(getPixel(x + col, y + row));
    return out;
}

void Texture::setPixels(int x, int y, int w, int h, const std::vector<glm::vec4>& colors) {
    // Too few colours leave the image untouched; surplus ones are ignored.
    if (w <= 0 || h <= 0 || colors.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) return;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) setPixel(x + col, y + row, colors[static_cast<size_t>(row) * w + col]);
}

void Texture::fill(Color32 c) {
    if (_format == TextureFormat::RGB24) c.a = 255;
    for (size_t i = 0; i < _pixels.size(); i += 4) {
        _pixels[i] = c.r;
        _pixels[i + 1] = c.g;
        _pixels[i + 2] = c.b;
        _pixels[i + 3] = c.a;
    }
    _gpuDirty = true;
}

void Texture::reinitialize(int width, int height) {
    // The remembered answer described the old pixels, so it must not outlive them.
    _opaqueWhenLetGo = false;
    _width = std::max(0, width);
    _height = std::max(0, height);
    _pixels.assign(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4, 0);
    _gpuDirty = true;
}

namespace {

// An empty buffer would count as opaque, so both callers deal with that case first.
bool alphaAllOpaque(const std::vector<uint8_t>& pixels) {
    for (size_t i = 3; i < pixels.size(); i += 4)
        if (pixels[i] != 255) return false;
    return true;
}

}  // namespace

bool Texture::everyPixelOpaque() const {
    if (_format == TextureFormat::RGB24) return true;
    if (_pixels.empty()) return _width > 0 && _height > 0 && _opaqueWhenLetGo;
    return alphaAllOpaque(_pixels);
}

void Texture::pixelsUploaded() {
    // The empty test also stops a second call from replacing the remembered answer with the true
    // that an empty buffer gives.
    if (keepPixelsAfterUpload || _pixels.empty()) return;
    // What drawing it needs to know of its pixels is kept: whether a blend can be skipped.
    _opaqueWhenLetGo = alphaAllOpaque(_pixels);
    _pixels.clear();
    _pixels.shrink_to_fit();
}

void Texture::apply() {
    // Set even if no setter ran, because pixels() lets callers change bytes without marking
    // anything.
    _gpuDirty = true;
    if (gpuHooks().upload) gpuHooks().upload(*this);
}

void Texture::applyRegion(int x, int y, int w, int h) {
    // Clips the rectangle to the image: x = -2 with w = 5 leaves columns 0 to 2.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(_width, x + w), y1 = std::min(_height, y + h);
    if (x1 <= x0 || y1 <= y0) return;
    // Once the whole texture is due, the parts go up with it.
    if (!_gpuDirty || (uploadInParts && !everOnGpu())) _dirtyRegions.emplace_back(x0, y0, x1 - x0, y1 - y0);
    if (gpuHooks().upload) gpuHooks().upload(*this);
}

void Texture::destroy() {
    _dirtyRegions.clear();
    releaseGpu();
    _width = _height = 0;
    _pixels.clear();
    _pixels.shrink_to_fit();
}

// Each call makes a new texture, so changing one placeholder does not alter another.
std::shared_ptr<Texture> Texture::placeholder() {
    auto t = std::make_shared<Texture>(2, 2);
    t->name = PLACEHOLDER_NAME;
    t->fill({128, 128, 128, 255});
    return t;
}

}  // namespace engine
