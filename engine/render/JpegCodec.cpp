// JPEG through libjpeg-turbo. Errors arrive by longjmp (see the note in PngCodec.cpp: functions
// with a jump point own no C++ objects). Decoding treats libjpeg's "corrupt data" warnings as
// failures: left alone it would fill a truncated picture with grey and call it a success.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Log.h"
#include "engine/render/DecodedImage.h"
#include "engine/render/ImageResize.h"

namespace engine {
namespace {

// Every block of the full-resolution component costs at least one bit of Huffman code, and a
// block covers 64 pixels, so a Huffman-coded file cannot describe more than 512 pixels a byte.
constexpr uint64_t MAX_PIXELS_PER_BYTE = 512;

// libjpeg knows only the jpeg_error_mgr, and the handlers cast that pointer back to the whole
// struct, so base has to stay the first member. jump is valid only while the function that last
// called setjmp is still running.
struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    bool corrupt = false;
    char message[JMSG_LENGTH_MAX] = {0};
};

// libjpeg requires that error_exit does not return, so control jumps to the latest setjmp. A
// message already stored by onMessage is kept, as it names the earlier problem.
void onErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (!err->message[0]) (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

// Replaces libjpeg's own handler, which would print warnings to stderr. Warnings have a negative
// level; they do not jump, they only set the corrupt flag that readPixels polls.
void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace output
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    const int code = cinfo->err->msg_code;
    // Stray bytes between markers and a damaged colour profile leave the picture intact.
    if (err->corrupt || code == JWRN_EXTRANEOUS_DATA || code == JWRN_BOGUS_ICC) return;
    char text[JMSG_LENGTH_MAX] = {0};
    (*cinfo->err->format_message)(cinfo, text);
    // The listed codes have texts of their own; the prefix catches the family of warnings that
    // start with the same words. Other warnings are ignored. Only the first damage is recorded,
    // because of the corrupt test above.
    if (code == JWRN_JPEG_EOF || code == JWRN_BOGUS_PROGRESSION || code == JWRN_NOT_SEQUENTIAL ||
        std::strncmp(text, "Corrupt JPEG data", 17) == 0) {
        err->corrupt = true;
        std::memcpy(err->message, text, sizeof text);
    }
}

void initErrors(ErrorManager& err) {
    // jpeg_std_error fills in every handler, so the two replacements must come after it.
    jpeg_std_error(&err.base);
    err.base.error_exit = onErrorExit;
    err.base.emit_message = onMessage;
}

// EXIF orientation (1..8) from an APP1 marker; 1 when absent or unreadable.
int exifOrientation(jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        // APP1 also carries other data, such as XMP, so markers without the Exif prefix are
        // skipped. The minimum of 14 bytes is the 6-byte prefix plus the 8-byte TIFF header, which
        // makes the reads of tiff[0] and tiff[1] valid.
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 14 || std::memcmp(m->data, "Exif\0\0", 6) != 0) continue;
        const uint8_t* tiff = m->data + 6;
        const size_t size = m->data_length - 6;
        // The first two bytes give the byte order of every later number: "II" is little-endian,
        // "MM" big-endian. Offsets count from this point, not from the start of the marker.
        const bool little = tiff[0] == 'I' && tiff[1] == 'I';
        if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
        auto u16 = [&](size_t at) -> unsigned {
            // Out of range reads as 0, which means no entries or no matching tag.
            if (at + 2 > size) return 0;
            return little ? tiff[at] | (tiff[at + 1] << 8) : (tiff[at] << 8) | tiff[at + 1];
        };
        auto u32 = [&](size_t at) -> uint64_t {
            if (at + 4 > size) return size;  // lands outside, so the caller stops
            return little ? (uint64_t(tiff[at]) | uint64_t(tiff[at + 1]) << 8 | uint64_t(tiff[at + 2]) << 16 |
                             uint64_t(tiff[at + 3]) << 24)
                          : (uint64_t(tiff[at]) << 24 | uint64_t(tiff[at + 1]) << 16 | uint64_t(tiff[at + 2]) << 8 |
                             uint64_t(tiff[at + 3]));
        };
        // Bytes 4 to 7 hold the offset of the first directory. It is kept in 64 bits so that
        // adding 2 to a huge value cannot wrap past the check.
        const uint64_t ifd = u32(4);
        if (ifd + 2 > size) return 1;
        const unsigned entries = u16(static_cast<size_t>(ifd));
        for (unsigned i = 0; i < entries; ++i) {
            // A directory is a 2-byte count followed by 12-byte entries: tag, type, count, value.
            // With the directory at 8, entry 0 starts at 10 and its value at 18.
            const size_t entry = static_cast<size_t>(ifd) + 2 + size_t{i} * 12;
            if (entry + 12 > size) return 1;
            if (u16(entry) == 0x0112) {
                // A 16-bit value sits in the first two bytes of the 4-byte value field in either
                // byte order, so u16 is enough. Values outside 1..8 count as upright.
                const unsigned value = u16(entry + 8);
                return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
            }
        }
        // Only the first Exif marker is consulted, even when it has no orientation entry.
        return 1;
    }
    return 1;
}

// Turns a top-down RGBA image the way its EXIF orientation says, so it shows upright.
void applyOrientation(DecodedImage& img, int orientation) {
    if (orientation <= 1) return;
    const int w = img.width, h = img.height;
    // Orientations 5 to 8 include a quarter turn, so width and height change places.
    const bool swaps = orientation >= 5;
    const int ow = swaps ? h : w, oh = swaps ? w : h;
    // The pixel count stays the same, but pixels move across rows, so the result needs a second
    // buffer.
    std::vector<uint8_t> out(img.rgba.size());
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            int sx = x, sy = y;  // the source pixel shown at (x, y) of the upright picture
            // Works backwards from each output pixel, so every one is filled exactly once.
            // Orientation 6 on a 4 x 3 picture gives 3 x 4, and its top-left pixel comes from sx =
            // 0, sy = 3 - 1 - 0 = 2, the bottom-left of the stored picture.
            switch (orientation) {
                case 2:
                    sx = w - 1 - x;
                    sy = y;
                    break;
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case 4:
                    sx = x;
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                case 8:
                    sx = w - 1 - y;
                    sy = x;
                    break;
                default: break;
            }
            std::memcpy(&out[(static_cast<size_t>(y) * ow + x) * 4], &img.rgba[(static_cast<size_t>(sy) * w + sx) * 4],
                        4);
        }
    img.rgba.swap(out);
    img.width = ow;
    img.height = oh;
}

// What readHeader learns, copied out of cinfo so that decodeJpeg can check it before allocating
// pixels and still use it after cinfo is destroyed.
struct DecodePlan {
    unsigned width = 0, height = 0;        // as the header says
    unsigned outWidth = 0, outHeight = 0;  // after DCT scaling
    int components = 4;
    bool cmyk = false, invertedCmyk = false, arithmetic = false;
    int orientation = 1;
};

// shrinkBudget (0: none) is the pixel count an image over it is scaled down to fit, as far as the
// DCT's 1/8 allows.
bool readHeader(jpeg_decompress_struct& cinfo, ErrorManager& err, const std::vector<uint8_t>& bytes, int maxSize,
                uint64_t shrinkBudget, DecodePlan& plan) {
    // Errors in the libjpeg calls below land here a second time with a nonzero value. Each
    // function that can fail sets its own jump point, since jumping into one that has returned is
    // undefined.
    if (setjmp(err.jump)) return false;
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    // Has to precede jpeg_read_header: libjpeg drops APP1 markers unless told to save them. 0xFFFF
    // is the longest length a marker can state, so none is cut short.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    // Saved markers live only until the decompression finishes.
    plan.orientation = exifOrientation(cinfo);
    plan.width = cinfo.image_width;
    plan.height = cinfo.image_height;
    plan.arithmetic = cinfo.arith_code;
    plan.cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    plan.invertedCmyk = cinfo.saw_Adobe_marker;
    // Set after the header is read, because reading it resets the output defaults. libjpeg does
    // not convert CMYK to RGB, so decodeJpeg does that; both layouts have four bytes a pixel and
    // fit the same buffer.
    cinfo.out_color_space = plan.cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    // Let the DCT do the coarse part of a downscale: the largest 1/2^k that stays at or above the
    // wanted size, the rest is area-averaged afterwards.
    int wantW = 0, wantH = 0;
    fitInside(static_cast<int>(plan.width), static_cast<int>(plan.height), maxSize, wantW, wantH);
    unsigned denom = 1;
    auto overBudget = [&](unsigned d) {
        return shrinkBudget > 0 &&
               static_cast<uint64_t>((plan.width + d - 1) / d) * ((plan.height + d - 1) / d) > shrinkBudget;
    };
    // Sizes round up, as libjpeg's do. For 4000 x 3000 with maxSize 1000 the wanted size is 1000 x
    // 750: 1/2 and 1/4 still reach it, 1/8 gives 500 and stops, so denom is 4. Being over budget
    // forces further halving even below the wanted size: 8000 x 6000 against 40,000,000 pixels
    // goes to 1/2, 12,000,000 pixels.
    while (denom < 8 &&
           (overBudget(denom) || ((plan.width + denom * 2 - 1) / (denom * 2) >= static_cast<unsigned>(wantW) &&
                                  (plan.height + denom * 2 - 1) / (denom * 2) >= static_cast<unsigned>(wantH))))
        denom *= 2;
    cinfo.scale_num = 1;
    cinfo.scale_denom = denom;
    // Fills in the output size for the chosen scale without starting to decompress, so the budget
    // can be checked first.
    jpeg_calc_output_dimensions(&cinfo);
    plan.outWidth = cinfo.output_width;
    plan.outHeight = cinfo.output_height;
    plan.components = cinfo.output_components;
    return true;
}

bool readPixels(jpeg_decompress_struct& cinfo, ErrorManager& err, uint8_t* buffer, size_t stride) {
    if (setjmp(err.jump)) return false;
    jpeg_start_decompress(&cinfo);
    // Warnings do not jump, so the flag is polled between rows. One raised while reading the
    // header is still set, and then no row is read at all.
    while (cinfo.output_scanline < cinfo.output_height && !err.corrupt) {
        JSAMPROW row = buffer + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (err.corrupt) return false;
    jpeg_finish_decompress(&cinfo);
    // Finishing reads on to the end of the file and can raise a warning itself, so the flag is
    // checked once more.
    return !err.corrupt;
}

bool writeJpeg(jpeg_compress_struct& cinfo, ErrorManager& err, const Texture& t, int quality, unsigned char** out,
               unsigned long* outSize) {
    if (setjmp(err.jump)) return false;
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = static_cast<JDIMENSION>(t.width());
    cinfo.image_height = static_cast<JDIMENSION>(t.height());
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBA;
    // The defaults depend on in_color_space, so that comes first, and they overwrite quality and
    // DCT method, so those come after. TRUE for the quality keeps the quantisation tables within
    // baseline JPEG.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(t.width()) * 4;
    // libjpeg's row type is not const, but compression only reads the rows. The fourth byte of
    // JCS_EXT_RGBA input is ignored, which is how alpha is dropped.
    auto* base = const_cast<uint8_t*>(t.pixels().data());
    while (cinfo.next_scanline < cinfo.image_height) {
        // Textures are bottom-up; the file is top-down.
        JSAMPROW row = base + stride * (t.height() - 1 - cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace

bool decodeJpeg(const std::vector<uint8_t>& bytes, const DecodeOptions& options, DecodedImage& out, std::string& why) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    // cinfo needs its error manager before it is created, because creating it can already report
    // errors.
    cinfo.err = &err.base;
    initErrors(err);
    jpeg_create_decompress(&cinfo);

    DecodePlan plan;
    // A budget is passed only when shrinking is allowed. Without it the scale follows maxSize
    // alone, and a picture still over budget is refused below.
    bool ok = readHeader(cinfo, err, bytes, options.maxSize, options.shrinkOverBudget ? options.pixelBudget : 0, plan);
    if (!ok) {
        why = std::string("corrupt JPEG header: ") + err.message;
    } else if (plan.width == 0 || plan.height == 0) {
        why = "the JPEG has no pixels";
        ok = false;
    } else if (!plan.arithmetic &&
               static_cast<uint64_t>(plan.width) * plan.height > MAX_PIXELS_PER_BYTE * bytes.size()) {
        // By this bound a 100-byte file can hold at most 51,200 pixels. Arithmetic coding is
        // exempt, since the bound rests on Huffman codes taking at least one bit.
        why = "the JPEG claims " + describeSize(plan.width, plan.height) + " pixels but holds only " +
              std::to_string(bytes.size()) + " bytes";
        ok = false;
    } else if (static_cast<uint64_t>(plan.outWidth) * plan.outHeight > options.pixelBudget) {
        // Memory follows the size after scaling, so that is what is compared, while the message
        // gives the size in the header. A picture still over budget at 1/8 ends here too.
        why = "the JPEG claims " + describeSize(plan.width, plan.height) + " pixels, over the budget of " +
              std::to_string(options.pixelBudget);
        ok = false;
    } else if (plan.components != 4) {
        // The buffer is laid out for four bytes a pixel; a different count would not match its row
        // stride.
        why = "unsupported JPEG colour layout";
        ok = false;
    }
    if (ok) {
        try {
            out.width = static_cast<int>(plan.outWidth);
            out.height = static_cast<int>(plan.outHeight);
            // Allocated here and passed as a plain pointer, because a longjmp out of readPixels
            // would skip the destructor of a vector owned there.
            out.rgba.assign(static_cast<size_t>(plan.outWidth) * plan.outHeight * 4, 0);
            if (!readPixels(cinfo, err, out.rgba.data(), static_cast<size_t>(plan.outWidth) * 4)) {
                why = std::string("corrupt JPEG data: ") + err.message;
                ok = false;
            }
        } catch (const std::bad_alloc&) {
            why = "out of memory for " + describeSize(plan.outWidth, plan.outHeight) + " pixels";
            ok = false;
        }
    }
    if (ok && plan.cmyk) {
        // Adobe writes CMYK inverted (255 = no ink); plain CMYK has 0 = no ink.
        for (size_t i = 0; i < out.rgba.size(); i += 4) {
            int c = out.rgba[i], m = out.rgba[i + 1], y = out.rgba[i + 2], k = out.rgba[i + 3];
            // Brings plain CMYK to the inverted form, in which a channel is simply colour * black
            // / 255: plain c = 55, k = 0 becomes 200 and 255, and red is 200.
            if (!plan.invertedCmyk) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
            out.rgba[i] = static_cast<uint8_t>(c * k / 255);
            out.rgba[i + 1] = static_cast<uint8_t>(m * k / 255);
            out.rgba[i + 2] = static_cast<uint8_t>(y * k / 255);
            out.rgba[i + 3] = 255;
        }
    }
    // Success and failure both pass through here, so libjpeg's memory is released once on either
    // path.
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        // Clears rows decoded before the failure, so the caller does not receive part of a
        // picture.
        out = {};
        return false;
    }
    // The later resize limits the longest side, which a quarter turn does not change, so turning
    // first gives the same size.
    applyOrientation(out, plan.orientation);
    return true;
}

std::vector<uint8_t> encodeJpeg(const Texture& texture, int quality) {
    if (texture.width() <= 0 || texture.height() <= 0) {
        Log::error("Cannot encode JPEG: the texture has no pixels");
        return {};
    }
    if (texture.width() > JPEG_MAX_DIMENSION || texture.height() > JPEG_MAX_DIMENSION) {
        Log::error("Cannot encode JPEG: " + describeSize(texture.width(), texture.height()) + " is too large for JPEG");
        return {};
    }
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = &err.base;
    initErrors(err);
    jpeg_create_compress(&cinfo);
    // A null buffer and zero size tell jpeg_mem_dest to allocate the memory and grow it as needed.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = writeJpeg(cinfo, err, texture, std::clamp(quality, 1, 100), &buffer, &size);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out;
    if (ok && buffer) {
        try {
            out.assign(buffer, buffer + size);
        } catch (const std::bad_alloc&) {
            Log::error("Cannot encode JPEG: out of memory");
        }
    } else {
        Log::error(std::string("Cannot encode JPEG: ") + err.message);
    }
    // libjpeg obtained the buffer with malloc, so it goes back with free, after the copy into out.
    std::free(buffer);
    return out;
}

}  // namespace engine
