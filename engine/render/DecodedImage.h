#pragma once
// What the format decoders hand back before it becomes a texture: RGBA bytes, rows top-down as
// files store them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/ImageCodec.h"

namespace engine {

struct DecodedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top-down
};

// Each returns false and the reason (a short phrase for the log) when the data cannot be decoded.
bool decodePng(const std::vector<uint8_t>& bytes, const DecodeOptions& options, DecodedImage& out, std::string& why);
bool decodeJpeg(const std::vector<uint8_t>& bytes, const DecodeOptions& options, DecodedImage& out, std::string& why);

// Both decoders refuse sizes that exceed the budget or that the data cannot possibly hold.
std::string describeSize(uint64_t w, uint64_t h);

}  // namespace engine
