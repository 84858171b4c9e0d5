#include "services/map/linux/TileImages.h"

#include "engine/render/ImageCodec.h"

namespace services {

std::shared_ptr<engine::Texture> decodeTileImage(const std::vector<uint8_t>& bytes) {
    engine::DecodeOptions options;
    options.pixelBudget = 2048 * 2048;  // tiles are 256 or 512 pixels across; more is not a tile
    auto image = engine::decodeImage(bytes, options);
    if (image) image->name = "map tile";
    return image;
}

}  // namespace services
