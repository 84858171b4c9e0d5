/*
 * Cuts a camera picture to a target's shape around its centre and mirrors it. centreCrop() works
 * out the rectangle in whole pixels, and photo() copies it row by row into a new texture, four
 * bytes a pixel.
 */
#include "services/camera/FrontCameraFraming.h"

#include <algorithm>
#include <cstring>

namespace services {

glm::ivec4 FrontCameraFraming::centreCrop(int width, int height, int targetWidth, int targetHeight) {
    // Without a positive size on both sides there is no shape to cut to, so the crop is the whole
    // picture.
    if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0) return {0, 0, width, height};
    // Wider than the target: the sides go; taller: the top and the bottom.
    const int64_t w = width, h = height, tw = targetWidth, th = targetHeight;
    int cropWidth = width, cropHeight = height;
    // Cross-multiplying in 64 bits compares the shapes without division or int overflow, and
    // adding half the divisor rounds to the nearest pixel. A 1280x720 picture for a 720x1280
    // target gives 720 * 720 / 1280 = 405 columns.
    if (w * th > h * tw) cropWidth = static_cast<int>(std::max<int64_t>(1, (h * tw + th / 2) / th));
    else cropHeight = static_cast<int>(std::max<int64_t>(1, (w * th + tw / 2) / tw));
    // An odd remainder puts the extra pixel on the right or bottom: 1280 - 405 = 875 leaves 437 on
    // the left and 438 on the right.
    return {(width - cropWidth) / 2, (height - cropHeight) / 2, cropWidth, cropHeight};
}

std::shared_ptr<engine::Texture> FrontCameraFraming::photo(const engine::Texture& picture, int targetWidth,
                                                           int targetHeight) {
    const glm::ivec4 crop = centreCrop(picture.width(), picture.height(), targetWidth, targetHeight);
    auto result = std::make_shared<engine::Texture>(crop.z, crop.w, engine::TextureFormat::ARGB32, false);
    if (crop.z <= 0 || crop.w <= 0) return result;
    const std::vector<uint8_t>& source = picture.pixels();
    std::vector<uint8_t>& target = result->pixels();
    const size_t sourceRow = static_cast<size_t>(picture.width()) * 4;
    for (int j = 0; j < crop.w; ++j) {
        const uint8_t* from = source.data() + static_cast<size_t>(crop.y + j) * sourceRow;
        uint8_t* to = target.data() + static_cast<size_t>(j) * crop.z * 4;
        // Mirrored: the crop's rightmost pixel comes first.
        for (int i = 0; i < crop.z; ++i)
            std::memcpy(to + static_cast<size_t>(i) * 4, from + static_cast<size_t>(crop.x + crop.z - 1 - i) * 4, 4);
    }
    result->name = picture.name;
    result->apply();
    return result;
}

}  // namespace services
