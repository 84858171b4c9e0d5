#include "services/camera/world/PlaceTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/render/ImageCodec.h"
#include "engine/storage/DataFolders.h"

namespace services::place_textures {
namespace {

// A cheap integer hash: the same noise on every machine.
float noise(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

uint8_t channel(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

std::shared_ptr<engine::Texture> make(int w, int h, const char* name, auto shade, bool mipmaps = true) {
    auto t = std::make_shared<engine::Texture>(w, h, engine::TextureFormat::RGBA32, mipmaps);
    t->name = name;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const glm::vec3 c = shade(x, y);
            t->setPixel32(x, y, {channel(c.r), channel(c.g), channel(c.b), 255});
        }
    return t;
}

// Gradients have nothing to shimmer: without mip levels they are sampled once a pixel, not twice,
// which matters for the sky, a good part of every picture.
constexpr bool SMOOTH = false;

// The sky by how far up a direction points (its height, 0 at the horizon, 1 straight up).
glm::vec3 skyColour(float up) {
    const glm::vec3 zenith{0.22f, 0.42f, 0.72f}, horizon{0.72f, 0.80f, 0.88f};
    return glm::mix(horizon, zenith, std::pow(std::clamp(up, 0.0f, 1.0f), 0.6f));
}

}  // namespace

std::shared_ptr<engine::Texture> skySide() {
    constexpr int H = 64;
    return make(
        1, H, "place sky side",
        [](int, int y) {
            // The face is as far as it is high: a point at height h (0..1 of the upper half) is seen
            // h up for 1 out, at the middle of the face.
            const float h = std::max(0.0f, (static_cast<float>(y) + 0.5f) / H * 2.0f - 1.0f);
            return skyColour(h / std::sqrt(1.0f + h * h));
        },
        SMOOTH);
}

std::shared_ptr<engine::Texture> skyTop() {
    constexpr int SIZE = 32;
    return make(
        SIZE, SIZE, "place sky top",
        [](int x, int y) {
            const float dx = (static_cast<float>(x) + 0.5f) / SIZE * 2.0f - 1.0f;
            const float dz = (static_cast<float>(y) + 0.5f) / SIZE * 2.0f - 1.0f;
            return skyColour(1.0f / std::sqrt(1.0f + dx * dx + dz * dz));
        },
        SMOOTH);
}

std::shared_ptr<engine::Texture> paving() {
    constexpr int SIZE = 512, STONE = 32, JOINT = 2;
    return make(SIZE, SIZE, "place paving", [](int x, int y) {
        const int sx = x / STONE, sy = y / STONE;
        const int ix = x % STONE, iy = y % STONE;
        if (ix < JOINT || iy < JOINT) return glm::vec3(0.30f, 0.29f, 0.27f);
        // Each stone its own shade of sandstone, with a fine grain.
        const float stone = 0.82f + 0.18f * noise(sx, sy, 1);
        const float grain = 0.92f + 0.08f * noise(x, y, 2);
        return glm::vec3(0.74f, 0.68f, 0.58f) * stone * grain;
    });
}

std::shared_ptr<engine::Texture> masonry(int blocksAcross, int rowsUp) {
    constexpr int BRICK_W = 20, BRICK_H = 10, MORTAR = 1;
    const int w = std::clamp(blocksAcross, 1, 100) * BRICK_W, h = std::clamp(rowsUp, 1, 100) * BRICK_H;
    return make(w, h, "place masonry", [](int x, int y) {
        const int row = y / BRICK_H;
        const int shifted = x + (row % 2) * (BRICK_W / 2);
        const int column = shifted / BRICK_W;
        if (y % BRICK_H < MORTAR || shifted % BRICK_W < MORTAR) return glm::vec3(0.78f, 0.76f, 0.72f);
        const float tone = 0.80f + 0.20f * noise(column, row, 3);
        const float grain = 0.94f + 0.06f * noise(x, y, 4);
        return glm::vec3(0.66f, 0.34f, 0.24f) * tone * grain;
    });
}

std::shared_ptr<engine::Texture> grass() {
    constexpr int SIZE = 64;
    return make(SIZE, SIZE, "place grass", [](int x, int y) {
        const float patch = 0.75f + 0.25f * noise(x / 4, y / 4, 5);
        const float blade = 0.85f + 0.15f * noise(x, y, 6);
        return glm::vec3(0.36f, 0.52f, 0.24f) * patch * blade;
    });
}

std::shared_ptr<engine::Texture> wood() {
    constexpr int SIZE = 128, PLANK = 32, FRAME = 10;
    return make(SIZE, SIZE, "place wood", [](int x, int y) {
        const bool frame = x < FRAME || y < FRAME || x >= SIZE - FRAME || y >= SIZE - FRAME;
        const int plank = y / PLANK;
        const float grain = 0.85f + 0.15f * noise(x / 6, y, 7 + plank);
        const float gap = (y % PLANK < 2 && !frame) ? 0.55f : 1.0f;
        const glm::vec3 base = frame ? glm::vec3(0.55f, 0.38f, 0.22f) : glm::vec3(0.70f, 0.52f, 0.32f);
        return base * grain * gap;
    });
}

std::shared_ptr<engine::Texture> photo(const std::string& resource) {
    auto decoded = engine::loadImageFile(engine::DataFolders::findResource(resource));
    if (!decoded) {
        engine::Log::error("World camera: no picture " + engine::quoteForLog(resource) + "; a grey panel instead");
        auto grey = std::make_shared<engine::Texture>(2, 2, engine::TextureFormat::RGBA32, true);
        grey->fill({128, 128, 128, 255});
        return grey;
    }
    // The decoder's texture has no mip levels; far pictures would shimmer without them.
    auto t =
        std::make_shared<engine::Texture>(decoded->width(), decoded->height(), engine::TextureFormat::RGBA32, true);
    t->name = "place " + resource;
    t->pixels() = decoded->pixels();
    return t;
}

}  // namespace services::place_textures
