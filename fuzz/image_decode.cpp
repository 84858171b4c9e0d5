// The image decode path (PNG and JPEG). The first byte picks the longest side the caller asks
// for (its low 7 bits; 0: none) and whether an image over the budget is shrunk to fit rather than
// refused (its top bit); the rest is the file. Properties: a decoded image fits the pixel budget and the
// asked size, and holds exactly its four bytes a pixel.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::enabled(false);
    if (size < 1) return 0;
    engine::DecodeOptions options;
    options.maxSize = data[0] & 0x7f;
    options.shrinkOverBudget = (data[0] & 0x80) != 0;
    // Small, so that shrinking is reached by files the fuzzer can make.
    options.pixelBudget = 100'000;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const auto texture = engine::decodeImage(bytes, options);
    if (!texture) return 0;
    const auto w = static_cast<size_t>(texture->width()), h = static_cast<size_t>(texture->height());
    if (w == 0 || h == 0 || w * h > options.pixelBudget) std::abort();
    if (options.maxSize > 0 && (w > static_cast<size_t>(options.maxSize) || h > static_cast<size_t>(options.maxSize)))
        std::abort();
    if (texture->pixels().size() != w * h * 4) std::abort();
    return 0;
}
