/*
 * Moves pictures between files, byte vectors and textures, leaving the PNG and JPEG formats
 * themselves to their codecs. Loading checks the file size, reads the bytes, and lets decode pick
 * a codec by signature, shrink the result and flip its rows into a texture. Saving goes the other
 * way: the extension picks the encoder, and its bytes are written durably. Inner steps hand their
 * reason back as text, so the public functions can log one line with their own context.
 */
#include "engine/render/ImageCodec.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/render/DecodedImage.h"
#include "engine/render/ImageResize.h"
#include "engine/storage/DurableFile.h"

namespace engine {
namespace {

// Decodes and downscales; the reason for a failure goes to why.
std::shared_ptr<Texture> decode(const std::vector<uint8_t>& bytes, const DecodeOptions& options, std::string& why) {
    DecodedImage img;
    switch (detectImageFormat(bytes)) {
        case ImageFormat::Png:
            if (!decodePng(bytes, options, img, why)) return nullptr;
            break;
        case ImageFormat::Jpeg:
            if (!decodeJpeg(bytes, options, img, why)) return nullptr;
            break;
        // An empty input has its own reason, so an empty file is not reported as an unknown
        // format.
        case ImageFormat::Unknown: why = bytes.empty() ? "no data" : "neither a PNG nor a JPEG"; return nullptr;
    }
    // The resized pixels and the texture are allocated here, after the codec has returned, so
    // running out of memory needs its own handler.
    try {
        int w = img.width, h = img.height;
        // The codec may have shrunk the picture already; this brings it to the exact limit. 4000 x
        // 3000 with maxSize 1000 becomes 1000 x 750, and a picture that fits keeps its size and
        // skips the resize.
        fitInside(img.width, img.height, options.maxSize, w, h);
        if (w != img.width || h != img.height) img.rgba = downscaleRgba(img.rgba, img.width, img.height, w, h);
        auto texture = std::make_shared<Texture>(w, h);
        // Files are top-down, textures bottom-up.
        const size_t stride = static_cast<size_t>(w) * 4;
        uint8_t* dst = texture->pixels().data();
        // Source row y lands in row h - 1 - y: with 3 rows, row 0 goes to row 2.
        for (int y = 0; y < h; ++y)
            std::memcpy(dst + stride * static_cast<size_t>(h - 1 - y),
                        img.rgba.data() + stride * static_cast<size_t>(y), stride);
        texture->gpuDirty(true);
        return texture;
    } catch (const std::bad_alloc&) {
        why = "out of memory for " + describeSize(img.width, img.height) + " pixels";
        return nullptr;
    }
}

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // The cast to unsigned char is required: tolower is undefined for negative values, which bytes
    // of a non-ASCII name can be where char is signed.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

ImageFormat detectImageFormat(const std::vector<uint8_t>& bytes) {
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length is tested before the bytes are touched, so input of any length is accepted, empty
    // included.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), png, 8) == 0) return ImageFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

bool pngHeaderSize(const std::vector<uint8_t>& head, int& width, int& height) {
    // Signature, then the IHDR chunk: length (4), "IHDR", width and height big-endian.
    if (head.size() < 24 || detectImageFormat(head) != ImageFormat::Png || std::memcmp(&head[12], "IHDR", 4) != 0)
        return false;
    // Each byte is widened to unsigned before shifting, so a high first byte cannot shift into the
    // sign bit of an int. The bytes 00 00 04 38 give 4 * 256 + 56 = 1080.
    auto bigEndian = [&head](size_t at) {
        return (uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) | (uint32_t(head[at + 2]) << 8) |
               uint32_t(head[at + 3]);
    };
    const uint32_t w = bigEndian(16), h = bigEndian(20);
    // The format caps both at 2^31 - 1.
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
    // Written only after every check has passed; on false the caller's values stay as they were.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

std::shared_ptr<Texture> decodeImage(const std::vector<uint8_t>& bytes, const DecodeOptions& options) {
    std::string why;
    auto texture = decode(bytes, options, why);
    if (!texture) Log::error("Cannot decode image: " + why);
    return texture;
}

std::shared_ptr<Texture> loadImageFile(const std::string& path, const DecodeOptions& options) {
    std::vector<uint8_t> bytes;
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path through ec instead of throwing.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        Log::error("Cannot load image " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) + ": " +
                   ec.message());
        return nullptr;
    }
    // A file that big cannot be a picture within the budget: refuse before reading it.
    if (size > options.pixelBudget * 8 + (64u << 20)) {
        // With the default budget the limit is 40,000,000 * 8 + 67,108,864 = 387,108,864 bytes.
        Log::error("Cannot load image " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) + ": the file is " +
                   std::to_string(size) + " bytes, too large");
        return nullptr;
    }
    // readFileBytes has logged its own reason, so nothing is added here.
    if (!readFileBytes(path, bytes)) return nullptr;
    std::string why;
    auto texture = decode(bytes, options, why);
    if (!texture) {
        Log::error("Cannot load image " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) + ": " + why);
        return nullptr;
    }
    // The texture is named after the file without folder or extension: "a/b.png" gives "b".
    texture->name = std::filesystem::path(path).stem().string();
    return texture;
}

bool readFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::error("Cannot read " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) + ": " +
                   std::strerror(errno));
        return false;
    }
    try {
        in.seekg(0, std::ios::end);
        // After a failed seek tellg gives -1, which becomes an empty buffer; the stream stays in
        // its failed state and is reported below. A file that really is empty succeeds with no
        // bytes.
        const auto size = in.tellg();
        in.seekg(0, std::ios::beg);
        out.resize(size > 0 ? static_cast<size_t>(size) : 0);
        if (!out.empty()) in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    } catch (const std::exception& e) {
        Log::error("Cannot read " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) + ": " + e.what());
        return false;
    }
    // Also catches a short read, for example when the file shrank after it was measured.
    if (!in) {
        Log::error("Cannot read " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) + ": read failed");
        return false;
    }
    return true;
}

bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string error;
    if (writeFileDurably(path, bytes.data(), bytes.size(), &error)) return true;
    Log::error("Cannot write " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) + ": " + error);
    return false;
}

bool saveImageFile(const Texture& texture, const std::string& path, int jpegQuality) {
    // The extension is settled before any encoding, so an unsupported name costs no work. Case
    // does not matter: ".PNG" is accepted.
    const std::string ext = lowerExtension(path);
    std::vector<uint8_t> bytes;
    if (ext == ".png") bytes = encodePng(texture);
    else if (ext == ".jpg" || ext == ".jpeg") bytes = encodeJpeg(texture, jpegQuality);
    else {
        Log::error("Cannot save image " + engine::quoteForLog(path, engine::LOG_QUOTE_PATH_BYTES) +
                   ": unknown extension (use .png, .jpg or .jpeg)");
        return false;
    }
    // Encoders return no bytes on failure and have logged why. Stopping here keeps an existing
    // file from being replaced by an empty one.
    return !bytes.empty() && writeFileBytes(path, bytes);
}

}  // namespace engine
