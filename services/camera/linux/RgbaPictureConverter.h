#pragma once
// Turns a decoded picture of any pixel format into RGBA rows bottom-up, packed tightly as a
// texture's pixels are. swscale's SIMD paths write whole blocks of pixels, so on a picture whose
// width is not a multiple of their block they write past the end of each row: into a packed
// buffer, the last row's overrun lands past the buffer itself. So swscale never writes into the
// caller's pixels: it converts into a frame of this converter's own, allocated with the alignment
// and padding FFmpeg asks for, and the rows are copied out from there, turned bottom-up.
#include <cstdint>
#include <string>

struct AVFrame;
struct SwsContext;

namespace services {

class RgbaPictureConverter {
public:
    RgbaPictureConverter() = default;
    ~RgbaPictureConverter();
    RgbaPictureConverter(const RgbaPictureConverter&) = delete;
    RgbaPictureConverter& operator=(const RgbaPictureConverter&) = delete;

    // rgba: picture.width × picture.height × 4 bytes, written rows bottom-up and nothing past
    // them. False, with the reason, when the picture's format cannot be converted.
    bool convert(const AVFrame& picture, uint8_t* rgba, std::string& error);

private:
    SwsContext* _scaler = nullptr;
    AVFrame* _converted = nullptr;  // swscale's destination, kept while the size stays
};

}  // namespace services
