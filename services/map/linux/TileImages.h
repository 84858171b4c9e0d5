#pragma once
// Reading and decoding tile images, shared by the sources: PNG or JPEG, held to a size a tile
// can have.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace services {

// No tile comes near this: 2048 x 2048 RGBA stored without any compression is 16 MiB.
constexpr size_t MAX_TILE_FILE_BYTES = 16u << 20;

// The bytes of a tile file; false, with the reason, for anything but a regular file of at most
// MAX_TILE_FILE_BYTES. A folder, a FIFO or a device under a tile's name is refused without
// reading from it, so a read can neither block for ever nor run without end. The reason is left
// empty when there is no file at all.
bool readTileFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why);

// nullptr (and a log line from the decoder) for anything that is not a tile-sized image.
std::shared_ptr<engine::Texture> decodeTileImage(const std::vector<uint8_t>& bytes);

}  // namespace services
