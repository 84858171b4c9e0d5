#pragma once
// A 2D image with its pixels kept on the CPU (rows bottom-up, pixel (0, 0) bottom-left) and, once
// applied while a GPU context exists, a copy on the GPU. Held through std::shared_ptr.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class TextureFormat { RGBA32, ARGB32, RGB24 };

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color32&) const = default;
};

class Texture {
public:
    Texture(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipmaps = false);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    virtual ~Texture();

    int width() const { return _width; }
    int height() const { return _height; }
    TextureFormat format() const { return _format; }
    bool mipmaps() const { return _mipmaps; }
    // Whether the GPU copy gets the smaller levels too (from the next upload on).
    void mipmaps(bool enabled) {
        _mipmaps = enabled;
        _gpuDirty = true;
    }
    // How many smaller levels the GPU copy gets at most (-1: down to one pixel). A texture made of
    // independent cells (an atlas) stops where a level would mix neighbouring cells.
    int maxMipLevel() const { return _maxMipLevel; }
    void maxMipLevel(int level) {
        _maxMipLevel = level;
        _gpuDirty = true;
    }
    std::string name;
    bool srgb = false;
    bool linearFilter = true;

    // Colours as floats 0..1; reads outside the image clamp to the edge.
    glm::vec4 getPixel(int x, int y) const;
    void setPixel(int x, int y, const glm::vec4& color);
    Color32 getPixel32(int x, int y) const;
    void setPixel32(int x, int y, Color32 color);
    std::vector<glm::vec4> getPixels(int x, int y, int w, int h) const;
    void setPixels(int x, int y, int w, int h, const std::vector<glm::vec4>& colors);
    void fill(Color32 color);

    // Raw RGBA bytes, 4 per pixel whatever the format, rows bottom-up.
    const std::vector<uint8_t>& pixels() const { return _pixels; }
    std::vector<uint8_t>& pixels() { return _pixels; }

    // Whether the CPU pixels stay once they are on the GPU. A texture that is only ever drawn
    // lets them go at its upload, halving what it costs; its size stays, its pixels read as
    // empty (hasPixels() false, pixel reads give zero, writes do nothing) until reinitialize.
    bool keepPixelsAfterUpload = true;
    bool hasPixels() const { return !_pixels.empty() || _width == 0 || _height == 0; }
    // Called by the renderer once the pixels are up, for a texture that does not keep them.
    void pixelsUploaded();
    // Whether every pixel is fully opaque (an RGB24 texture always is): read off the pixels, or,
    // once they have gone to the GPU, off what they were as they went; false when nobody knows.
    bool everyPixelOpaque() const;

    // New size; the pixels are cleared.
    void reinitialize(int width, int height);

    // Sends the CPU pixels to the GPU when a GPU context exists; otherwise they go on first use.
    void apply();
    // Sends only this rectangle of the CPU pixels (and its part of the smaller levels) to the GPU:
    // a texture that changes in parts, like an atlas taking one more picture, need not go up
    // whole. Before its first upload the whole texture goes up anyway.
    void applyRegion(int x, int y, int w, int h);
    // For a texture changed only through applyRegion whose other parts are never shown (an
    // atlas's free cells): its first GPU copy is made empty and filled only where it changed,
    // rather than sent whole. (In a later context, it goes up whole.)
    bool uploadInParts = false;
    // Whether a GPU copy of it was ever made, in this context or an earlier one.
    bool everOnGpu() const { return _gpuHandle != 0; }
    // The rectangles changed since the last upload (x, y, w, h), for the renderer.
    const std::vector<glm::ivec4>& dirtyRegions() const { return _dirtyRegions; }
    void clearDirtyRegions() { _dirtyRegions.clear(); }
    // Drops the GPU copy and the pixels; the texture is 0 × 0 afterwards.
    void destroy();

    // The renderer's handle, 0 before the first upload (and after the GPU context it was made
    // in has gone).
    unsigned gpuHandle() const { return _gpuGeneration == gpuHooks().generation ? _gpuHandle : 0; }
    void gpuHandle(unsigned handle) {
        _gpuHandle = handle;
        _gpuGeneration = gpuHooks().generation;
    }
    bool gpuDirty() const { return _gpuDirty; }
    void gpuDirty(bool dirty) { _gpuDirty = dirty; }

    // Set by the renderer when it has a context: upload sends a dirty texture, release frees a handle.
    struct GpuHooks {
        std::function<void(Texture&)> upload;
        std::function<void(unsigned)> release;
        // Which GPU context handles belong to; 0 while there is none.
        unsigned generation = 0;
    };
    static GpuHooks& gpuHooks();

    // A 2 × 2 grey texture: the neutral answer when an image cannot be had.
    static std::shared_ptr<Texture> placeholder();
    // Whether this is such an answer, for callers that must not treat it as the image.
    bool isPlaceholder() const { return name == PLACEHOLDER_NAME; }
    static constexpr const char* PLACEHOLDER_NAME = "placeholder";

private:
    int _width, _height;
    TextureFormat _format;
    bool _mipmaps;
    std::vector<uint8_t> _pixels;
    unsigned _gpuHandle = 0;
    unsigned _gpuGeneration = 0;
    bool _gpuDirty = true;
    int _maxMipLevel = -1;
    bool _opaqueWhenLetGo = false;
    std::vector<glm::ivec4> _dirtyRegions;

    void releaseGpu();
};

}  // namespace engine
