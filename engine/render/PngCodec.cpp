// PNG through libpng. libpng reports errors by longjmp, so every function that calls into it
// with a jump buffer set keeps no C++ objects of its own: buffers are made by the callers before
// the jump point and outlive it.
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/Log.h"
#include "engine/render/DecodedImage.h"

namespace engine {
namespace {

// Deflate cannot expand data by more than about 1032 times, so a header whose rows would need
// more than that from the bytes at hand is lying.
constexpr uint64_t MAX_DEFLATE_RATIO = 1100;

// The state libpng's callbacks share: it is handed over both as the error pointer and as the I/O
// pointer. Reading uses data, size and pos, writing uses out, and error stays empty until
// something fails.
struct PngIo {
    const uint8_t* data = nullptr;
    size_t size = 0, pos = 0;
    std::vector<uint8_t>* out = nullptr;
    char error[200] = {0};
};

// Keeps the first message only, cut to fit the buffer, then jumps back to the setjmp of the
// function that was calling libpng. It must not return: libpng relies on its error handler to
// leave.
void onError(png_structp png, png_const_charp message) {
    auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
    if (io && !io->error[0]) std::snprintf(io->error, sizeof io->error, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}  // colour-profile quibbles and the like: not our business

void readFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    // pos never passes size, so the subtraction cannot wrap, while pos + length might. png_error
    // does not return, so the copy runs only when enough bytes are left.
    if (io->size - io->pos < length) png_error(png, "the file ends early (truncated)");
    std::memcpy(out, io->data + io->pos, length);
    io->pos += length;
}

void writeToMemory(png_structp png, png_bytep data, size_t length) {
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    // No exception may unwind through libpng: a failed allocation becomes a libpng error.
    bool ok = true;
    try {
        io->out->insert(io->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // Raised after the handler has ended, because a longjmp out of the catch block would skip the
    // clean-up of the caught exception.
    if (!ok) png_error(png, "out of memory");
}

// Passed instead of null, for which libpng would use its default flush and treat the I/O pointer
// as a FILE.
void flushNothing(png_structp) {}

struct Header {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    // Bytes in one row as the file stores it, before the conversion to RGBA: 13 for a 1-bit image
    // 100 pixels wide, not 400.
    size_t fileRowBytes = 0;
};

bool readHeader(png_structp png, png_infop info, Header& h) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_get_IHDR(png, info, &h.width, &h.height, &h.bitDepth, &h.colorType, &h.interlace, nullptr, nullptr);
    // Has to be asked before the transforms are applied: after png_read_update_info the same call
    // gives the size of an RGBA row, which decodePng uses as its stride.
    h.fileRowBytes = png_get_rowbytes(png, info);
    // Everything becomes 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Fills in opaque alpha only where the file gave none; a transparency chunk has already been
    // turned into alpha by png_set_expand.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

// pixelsDone tells a failure in the trailing chunks (the image is whole) from one in the pixels.
bool readRows(png_structp png, png_infop info, png_bytep* rows, bool& pixelsDone) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    // Written through a reference to the caller's variable, so the value survives a jump out of
    // png_read_end.
    pixelsDone = true;
    png_read_end(png, info);
    return true;
}

// Reads the rows one at a time, averaging each k x k block of pixels (fewer at the right and bottom
// edges) into one pixel of out, which is outW pixels wide; sums holds outW * 4 zeroed counters.
bool readRowsShrunk(png_structp png, png_infop info, png_bytep row, uint32_t* sums, uint8_t* out, png_uint_32 width,
                    png_uint_32 height, png_uint_32 k, png_uint_32 outW, bool& pixelsDone) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        for (png_uint_32 x = 0; x < width; ++x)
            for (png_uint_32 c = 0; c < 4; ++c) sums[(x / k) * 4 + c] += row[static_cast<size_t>(x) * 4 + c];
        // A band of rows is complete at every k-th row and at the last one: with height 10 and k
        // 4, output rows are written at y 3, 7 and 9.
        if ((y + 1) % k != 0 && y + 1 != height) continue;
        // The last band may be short: at y 9 with k 4 it holds 2 rows.
        const png_uint_32 rowsIn = y % k + 1;
        uint8_t* dst = out + static_cast<size_t>(y / k) * outW * 4;
        for (png_uint_32 ox = 0; ox < outW; ++ox) {
            // The last block may be narrow: with width 10 and k 4, ox 2 covers 10 - 8 = 2 columns.
            // The divisor is therefore the number of pixels really summed, not k * k.
            const png_uint_32 cols = width - ox * k < k ? width - ox * k : k;
            const uint32_t count = cols * rowsIn;
            for (png_uint_32 c = 0; c < 4; ++c) {
                uint32_t& sum = sums[static_cast<size_t>(ox) * 4 + c];
                // Adding half the count rounds to nearest: a sum of 6 over 4 pixels gives (6 + 2)
                // / 4 = 2.
                dst[static_cast<size_t>(ox) * 4 + c] = static_cast<uint8_t>((sum + count / 2) / count);
                // The counters are used again for the next band, which must start from zero.
                sum = 0;
            }
        }
    }
    pixelsDone = true;
    png_read_end(png, info);
    return true;
}

// The smallest whole factor that brings width x height within budget pixels.
png_uint_32 shrinkFactor(png_uint_32 width, png_uint_32 height, uint64_t budget) {
    // Callers come here only with an image over the budget, so 1 is not tried. The budget must be
    // at least 1, as no factor brings an image below one pixel and the search would not end.
    png_uint_32 k = 2;
    auto fits = [&](png_uint_32 f) {
        return static_cast<uint64_t>((width + f - 1) / f) * ((height + f - 1) / f) <= budget;
    };
    while (!fits(k)) k = k < (1u << 16) ? k * 2 : k + (1u << 16);
    // Back down to the smallest factor that still fits, between k / 2 and k.
    png_uint_32 low = k / 2 + 1;
    // k always fits and everything below low does not. For 1000 x 800 and a budget of 100000,
    // factor 2 gives 200000 and 4 gives 50000, so low starts at 3; 3 gives 334 * 267 = 89178,
    // which fits and is returned.
    while (low < k) {
        const png_uint_32 mid = low + (k - low) / 2;
        if (fits(mid)) k = mid;
        else low = mid + 1;
    }
    return k;
}

// Writes the whole image from rows listed in file order. A negative level, filters or strategy
// leaves libpng's own setting in place.
bool writeImage(png_structp png, png_infop info, const Texture& t, bool rgb, int level, int filters, int strategy,
                png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(t.width()), static_cast<png_uint_32>(t.height()), 8,
                 rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (level >= 0) png_set_compression_level(png, level);
    if (filters >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    if (strategy >= 0) png_set_compression_strategy(png, strategy);
    png_write_info(png, info);
    // Comes after png_write_info, since writing the header resets the number of channels libpng
    // expects in each incoming pixel.
    if (rgb) png_set_filler(png, 0, PNG_FILLER_AFTER);  // the texture's 4th byte is dropped on the way
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

int filterMask(PngFilter f) {
    switch (f) {
        case PngFilter::None: return PNG_FILTER_NONE;
        case PngFilter::Sub: return PNG_FILTER_SUB;
        case PngFilter::Up: return PNG_FILTER_UP;
        case PngFilter::Paeth: return PNG_FILTER_PAETH;
        case PngFilter::Adaptive: return -1;  // libpng's own choice
    }
    // A value with no case above is also left to libpng.
    return -1;
}

// zlib's strategies start at 0, so -1 is free to tell writeImage not to set one.
int zlibStrategy(PngStrategy s) {
    switch (s) {
        case PngStrategy::LibpngChoice: return -1;
        case PngStrategy::Default: return Z_DEFAULT_STRATEGY;
        case PngStrategy::Filtered: return Z_FILTERED;
        case PngStrategy::Rle: return Z_RLE;
        case PngStrategy::HuffmanOnly: return Z_HUFFMAN_ONLY;
    }
    return -1;
}

// Alpha is the fourth byte of each pixel, hence the start at 3. The scan stops at the first value
// other than 255.
bool everyAlphaOpaque(const std::vector<uint8_t>& pixels) {
    for (size_t i = 3; i < pixels.size(); i += 4)
        if (pixels[i] != 255) return false;
    return true;
}

}  // namespace

std::string describeSize(uint64_t w, uint64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

// Checks the size the header claims before any pixel buffer is allocated, then reads the rows
// whole or shrunk. Rows stay in file order, top-down. On failure why holds the reason, and once
// the decoder has started a failure also empties out.
bool decodePng(const std::vector<uint8_t>& bytes, const DecodeOptions& options, DecodedImage& out, std::string& why) {
    PngIo io;
    io.data = bytes.data();
    io.size = bytes.size();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null whenever png is, so one check covers both; png_destroy_read_struct accepts a
    // null png.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        why = "the PNG decoder could not start";
        return false;
    }
    png_set_read_fn(png, &io, readFromMemory);
    png_set_chunk_malloc_max(png, 16u << 20);  // text and profile chunks stay small

    Header h;
    bool ok = readHeader(png, info, h);
    bool shrink = false;
    if (!ok) {
        why = std::string("corrupt PNG header: ") + io.error;
    } else if (h.width == 0 || h.height == 0) {
        why = "the PNG has no pixels";
        ok = false;
    } else if (static_cast<uint64_t>(h.width) * h.height > options.pixelBudget &&
               (!options.shrinkOverBudget || h.interlace != PNG_INTERLACE_NONE || options.pixelBudget == 0)) {
        // Shrinking must be allowed and possible. readRowsShrunk needs each row complete and in
        // order, which an interlaced file does not give, and with a budget of 0 shrinkFactor would
        // find nothing that fits.
        why = "the PNG claims " + describeSize(h.width, h.height) + " pixels, over the budget of " +
              std::to_string(options.pixelBudget);
        ok = false;
    } else if (static_cast<uint64_t>(h.height) * (h.fileRowBytes + 1) > MAX_DEFLATE_RATIO * bytes.size()) {
        // The + 1 is the filter byte before each stored row. A file of 1000 bytes may claim up to
        // 1100000 raw bytes, so 1000 x 1000 in 8-bit RGB, 1000 * 3001 bytes, is refused.
        why = "the PNG claims " + describeSize(h.width, h.height) + " pixels but holds only " +
              std::to_string(bytes.size()) + " bytes";
        ok = false;
    } else {
        shrink = static_cast<uint64_t>(h.width) * h.height > options.pixelBudget;
    }
    if (ok && shrink) {
        const size_t stride = png_get_rowbytes(png, info);
        // The averaging steps through the row 4 bytes at a time, so any other layout would be
        // misread.
        if (stride != static_cast<size_t>(h.width) * 4) {
            why = "unexpected PNG row layout";
            ok = false;
        } else {
            try {
                const png_uint_32 k = shrinkFactor(h.width, h.height, options.pixelBudget);
                // Rounded up so that leftover pixels get a block of their own: 1001 pixels at k 3
                // give 334, the last made from 2.
                const png_uint_32 outW = (h.width + k - 1) / k, outH = (h.height + k - 1) / k;
                std::vector<uint8_t> row(stride);
                std::vector<uint32_t> sums(static_cast<size_t>(outW) * 4, 0);
                out.width = static_cast<int>(outW);
                out.height = static_cast<int>(outH);
                out.rgba.assign(static_cast<size_t>(outW) * outH * 4, 0);
                bool pixelsDone = false;
                if (!readRowsShrunk(png, info, row.data(), sums.data(), out.rgba.data(), h.width, h.height, k, outW,
                                    pixelsDone)) {
                    if (pixelsDone) {
                        Log::info(std::string("PNG trailer damaged, pixels kept: ") + io.error);
                    } else {
                        why = std::string("corrupt PNG data: ") + io.error;
                        ok = false;
                    }
                }
                if (ok)
                    Log::info("PNG of " + describeSize(h.width, h.height) + " pixels read at " +
                              describeSize(outW, outH) + " to fit the budget of " +
                              std::to_string(options.pixelBudget));
            } catch (const std::bad_alloc&) {
                why = "out of memory for " + describeSize(h.width, h.height) + " pixels";
                ok = false;
            }
        }
    } else if (ok) {
        const size_t stride = png_get_rowbytes(png, info);
        if (stride != static_cast<size_t>(h.width) * 4) {
            why = "unexpected PNG row layout";
            ok = false;
        } else {
            try {
                out.width = static_cast<int>(h.width);
                out.height = static_cast<int>(h.height);
                out.rgba.assign(stride * h.height, 0);
                std::vector<png_bytep> rows(h.height);
                // These pointers reach into out.rgba, which must not be resized until readRows has
                // finished.
                for (png_uint_32 y = 0; y < h.height; ++y) rows[y] = out.rgba.data() + stride * y;
                bool pixelsDone = false;
                if (!readRows(png, info, rows.data(), pixelsDone)) {
                    if (pixelsDone) {
                        // Every pixel arrived; only chunks after them are damaged or missing.
                        Log::info(std::string("PNG trailer damaged, pixels kept: ") + io.error);
                    } else {
                        why = std::string("corrupt PNG data: ") + io.error;
                        ok = false;
                    }
                }
            } catch (const std::bad_alloc&) {
                why = "out of memory for " + describeSize(h.width, h.height) + " pixels";
                ok = false;
            }
        }
    }
    // A failed allocation gets here too, because the handlers above catch it, so libpng's
    // structures are released.
    png_destroy_read_struct(&png, &info, nullptr);
    // Rows read before the data turned out corrupt are not passed on.
    if (!ok) out = {};
    return ok;
}

// Gives the bytes of a PNG file, or an empty vector after logging the reason.
std::vector<uint8_t> encodePng(const Texture& texture, const PngEncodeOptions& options) {
    std::vector<uint8_t> out;
    if (texture.width() <= 0 || texture.height() <= 0) {
        Log::error("Cannot encode PNG: the texture has no pixels");
        return out;
    }
    // An RGB24 texture loses its fourth byte whatever it holds; other formats only when asked and
    // when every alpha is 255. The pixels are scanned only if the first two tests leave it open.
    const bool rgb =
        texture.format() == TextureFormat::RGB24 || (options.dropOpaqueAlpha && everyAlphaOpaque(texture.pixels()));
    PngIo io;
    io.out = &out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        Log::error("Cannot encode PNG: the encoder could not start");
        return out;
    }
    png_set_write_fn(png, &io, writeToMemory, flushNothing);
    bool ok = false;
    try {
        // Only a starting size, half a byte per pixel: 5000 bytes for 100 x 100. writeToMemory
        // grows the vector when more is needed.
        out.reserve(static_cast<size_t>(texture.width()) * texture.height() / 2);
        // Files store rows top-down; textures bottom-up.
        std::vector<png_bytep> rows(static_cast<size_t>(texture.height()));
        const size_t stride = static_cast<size_t>(texture.width()) * 4;
        // libpng's signature wants non-const rows, but it copies each row before transforming it,
        // so the texture does not change.
        auto* base = const_cast<uint8_t*>(texture.pixels().data());
        // With height 3, file row 0 points at texture row 2 and file row 2 at texture row 0.
        for (int y = 0; y < texture.height(); ++y)
            rows[static_cast<size_t>(y)] = base + stride * static_cast<size_t>(texture.height() - 1 - y);
        ok = writeImage(png, info, texture, rgb, options.zlibLevel, filterMask(options.filter),
                        zlibStrategy(options.strategy), rows.data());
    } catch (const std::bad_alloc&) {
        // This failure did not pass through onError, so the message for the log below is set here.
        std::snprintf(io.error, sizeof io.error, "out of memory");
    }
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        Log::error(std::string("Cannot encode PNG: ") + io.error);
        // out may already hold the beginning of a file, so an empty vector is returned in its
        // place.
        return {};
    }
    return out;
}

std::vector<uint8_t> encodePng(const Texture& texture) { return encodePng(texture, PngEncodeOptions{}); }

}  // namespace engine
