/*
 * Draws the built-in test patterns and hands out textures by name from one cache that lasts as
 * long as the program. Callers asking for the same name share one Texture object, so a change made
 * through one pointer shows for all of them.
 */
#include "engine/render/TextureAssets.h"

#include <map>

#include "engine/render/ImageCodec.h"
#include "engine/storage/DataFolders.h"

namespace engine {

std::shared_ptr<Texture> TextureAssets::checker(int size, int squares) {
    auto t = std::make_shared<Texture>(size, size, TextureFormat::RGBA32, true);
    t->name = "checker";
    // The defaults give 256 / 8 = 32 pixels a square, so pixel (40, 10) is in square (1, 0), whose
    // odd sum makes it dark. The two max calls prevent a division by zero and a zero-sized square.
    const int cell = std::max(1, size / std::max(1, squares));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool light = ((x / cell) + (y / cell)) % 2 == 0;
            const uint8_t v = light ? 230 : 90;
            t->setPixel32(x, y, {v, v, v, 255});
        }
    return t;
}

std::shared_ptr<Texture> TextureAssets::uvGrid(int size) {
    auto t = std::make_shared<Texture>(size, size, TextureFormat::RGBA32, true);
    t->name = "uvgrid";
    const int line = std::max(1, size / 8);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Red grows to the right, green upwards: the bottom-left corner is dark.
            Color32 c{static_cast<uint8_t>(40 + 215 * x / std::max(1, size - 1)),
                      static_cast<uint8_t>(40 + 215 * y / std::max(1, size - 1)), 90, 255};
            // At the default size a line falls on every 16th column and row, starting with 0.
            if (x % line == 0 || y % line == 0) c = {255, 255, 255, 255};
            t->setPixel32(x, y, c);
        }
    return t;
}

std::shared_ptr<Texture> TextureAssets::get(const std::string& name) {
    static std::map<std::string, std::shared_ptr<Texture>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::shared_ptr<Texture> t;
    if (name == "builtin:white") {
        t = std::make_shared<Texture>(1, 1);
        t->fill({255, 255, 255, 255});
        t->name = "white";
    } else if (name == "builtin:checker") {
        t = checker();
    } else if (name == "builtin:uvgrid") {
        t = uvGrid();
    } else {
        t = loadImageFile(DataFolders::findResource(name));
    }
    // A failed load is not stored, so the next request for that name tries the file again.
    if (t) cache[name] = t;
    return t;
}

}  // namespace engine
