#pragma once
// The surfaces of the rendered place, drawn in code: small, mipmapped, made once. Each has a
// fixed pattern (a seeded hash, no random stream), so every run shows the same place.
#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace services::place_textures {

std::shared_ptr<engine::Texture> paving();  // flagstones in a grid, 512 x 512 for 16 x 16 stones
// Stone blocks in running bond, 20 x 10 pixels a block: a wall's texture covers it once (the
// renderer does not repeat textures), so the wall says how many blocks it is across and up.
std::shared_ptr<engine::Texture> masonry(int blocksAcross, int rowsUp);
std::shared_ptr<engine::Texture> grass();  // mottled green, 64 x 64
std::shared_ptr<engine::Texture> wood();   // planks of a crate, 128 x 128

// The sky as the faces of a box around the viewer see it: the side's gradient runs from the
// horizon (its middle row) up to the top edge, 45 degrees up; the top's from 45 degrees at its
// edges to the zenith at its centre. The same colours as a camera's sky clear.
std::shared_ptr<engine::Texture> skySide();
std::shared_ptr<engine::Texture> skyTop();

// A photo under resources (e.g. "Textures/World/coffee.jpg") as a mipmapped texture; a
// mid-grey placeholder, with a log line, when it cannot be read.
std::shared_ptr<engine::Texture> photo(const std::string& resource);

}  // namespace services::place_textures
