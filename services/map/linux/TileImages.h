#pragma once
// Decoding tile images, shared by the sources: PNG or JPEG, held to a size a tile can have.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Texture.h"

namespace services {

// nullptr (and a log line from the decoder) for anything that is not a tile-sized image.
std::shared_ptr<engine::Texture> decodeTileImage(const std::vector<uint8_t>& bytes);

}  // namespace services
