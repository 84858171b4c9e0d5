#pragma once
// How a front camera's picture is shown and kept. The user looks at the front feed as into a
// mirror, so it is shown mirrored, as phones show it; and it covers the screen, keeping its shape,
// with what does not fit cut off evenly on both sides. The selfie is the same picture the user
// framed: mirrored, and cut to the screen's shape around its centre, never stretched.
#include <glm/glm.hpp>
#include <memory>

#include "engine/render/Texture.h"

namespace services {

struct FrontCameraFraming {
    // The uv rectangle that shows a texture mirrored left to right (x, y, width, height).
    static constexpr glm::vec4 MIRRORED_UV{1, 0, -1, 1};

    // The largest rectangle of the target's shape centred in a picture of width × height:
    // x, y, width, height in pixels.
    static glm::ivec4 centreCrop(int width, int height, int targetWidth, int targetHeight);

    // The selfie as the user saw it: picture mirrored and cut to targetWidth : targetHeight around
    // its centre, at the picture's own resolution (no scaling). The picture itself when it is empty.
    static std::shared_ptr<engine::Texture> photo(const engine::Texture& picture, int targetWidth, int targetHeight);
};

}  // namespace services
