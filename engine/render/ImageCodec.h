#pragma once
// PNG and JPEG encoding and decoding between files (or bytes in memory) and textures.
// Decoding picks the format by its signature, checks every size the header claims against the
// data and a pixel budget before it allocates, and turns any failure (truncated, corrupt, too
// big, unknown) into nullptr and one log line naming the reason. Decoded textures are RGBA32,
// rows bottom-up like every texture.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

struct DecodeOptions {
    int maxSize = 0;                  // longest side; 0 = no limit; larger images are downscaled to fit
    size_t pixelBudget = 40'000'000;  // pixels the decoder may allocate for the full-size image
    // An image over the budget is decoded smaller instead of being refused: a PNG (not interlaced)
    // is read row by row and averaged down to the largest whole fraction of its size that fits, a
    // JPEG is scaled by its decoder (down to 1/8). For pictures the user picks, whatever camera
    // or editor made them; memory stays that of the smaller image.
    bool shrinkOverBudget = false;
};

enum class ImageFormat { Unknown, Png, Jpeg };

// The format named by the first bytes; Unknown when neither signature matches.
ImageFormat detectImageFormat(const std::vector<uint8_t>& bytes);

// The width and height a PNG's header gives, from the file's first 24 bytes (fewer bytes, another
// format or a zero size: false). Cheap: nothing is decompressed.
bool pngHeaderSize(const std::vector<uint8_t>& head, int& width, int& height);

std::shared_ptr<Texture> decodeImage(const std::vector<uint8_t>& bytes, const DecodeOptions& options = {});
std::shared_ptr<Texture> loadImageFile(const std::string& path, const DecodeOptions& options = {});

// PNG filters as the encoder offers them: one filter for every row, or a per-row choice.
enum class PngFilter { None, Sub, Up, Paeth, Adaptive };

// zlib's match strategy. Rle only looks for runs, which is what filtered rows are full of, so it
// is fast and, after the Paeth filter, about as small as zlib's full search.
enum class PngStrategy { LibpngChoice, Default, Filtered, Rle, HuffmanOnly };

struct PngEncodeOptions {
    int zlibLevel = 1;  // 0..9; -1 = zlib's default (6)
    PngFilter filter = PngFilter::Paeth;
    PngStrategy strategy = PngStrategy::Rle;
    // Opaque images (every alpha 255) are written without the alpha channel: smaller, same pixels.
    bool dropOpaqueAlpha = true;

    // What libpng does when nobody sets anything: zlib's default level, adaptive filtering,
    // the channels of the texture as they are.
    static PngEncodeOptions libpngDefaults() { return {-1, PngFilter::Adaptive, PngStrategy::LibpngChoice, false}; }
};

// The default options are chosen for captures: on a 1080 x 1920 frame they take a fraction of
// libpng's default time at a size close to theirs (bench/render_frame.cpp measures both).
// Empty + a log line on failure.
std::vector<uint8_t> encodePng(const Texture& texture);
std::vector<uint8_t> encodePng(const Texture& texture, const PngEncodeOptions& options);
// quality 1..100. Alpha is dropped (JPEG has none). Empty + a log line on failure.
std::vector<uint8_t> encodeJpeg(const Texture& texture, int quality = 90);

// Reads a whole file; false (and a log line) when it cannot be read.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& out);
// Writes bytes to path durably (engine/storage/DurableFile.h), so neither a reader nor a crash
// ever sees half a file; false (and a log line) on failure.
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Encodes by the extension (".png", ".jpg"/".jpeg") and writes; false + log line on failure.
bool saveImageFile(const Texture& texture, const std::string& path, int jpegQuality = 90);

}  // namespace engine
