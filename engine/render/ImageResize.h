#pragma once
// Area-averaging downscale of RGBA pixel buffers (4 bytes a pixel, any row order).
#include <cstdint>
#include <vector>

namespace engine {

// The size that fits (w, h) inside maxSize on its longest side, keeping the aspect ratio;
// (w, h) itself when it fits already or maxSize <= 0.
void fitInside(int w, int h, int maxSize, int& outW, int& outH);

// Each output pixel is the average of the source pixels it covers (partial pixels weighted).
std::vector<uint8_t> downscaleRgba(const std::vector<uint8_t>& pixels, int w, int h, int outW, int outH);

}  // namespace engine
