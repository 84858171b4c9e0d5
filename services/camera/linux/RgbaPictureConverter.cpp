/*
 * Converts one decoded picture per call in two steps: swscale writes RGBA into the frame kept in
 * _converted, then the rows are copied to the caller's buffer in reverse order. Scaler and frame
 * persist between calls, so two threads must not share one converter.
 */
#include "services/camera/linux/RgbaPictureConverter.h"

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace services {

RgbaPictureConverter::~RgbaPictureConverter() {
    sws_freeContext(_scaler);
    av_frame_free(&_converted);
}

bool RgbaPictureConverter::convert(const AVFrame& picture, uint8_t* rgba, std::string& error) {
    const int w = picture.width, h = picture.height;
    // Hands back the same context while size and format match, otherwise frees it and makes
    // another, so the result has to replace _scaler.
    _scaler = sws_getCachedContext(_scaler, w, h, static_cast<AVPixelFormat>(picture.format), w, h, AV_PIX_FMT_RGBA,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!_scaler) {
        error = "unsupported picture format";
        return false;
    }
    if (!_converted || _converted->width != w || _converted->height != h) {
        av_frame_free(&_converted);
        _converted = av_frame_alloc();
        if (!_converted) {
            error = "out of memory";
            return false;
        }
        _converted->format = AV_PIX_FMT_RGBA;
        _converted->width = w;
        _converted->height = h;
        // Alignment 0: FFmpeg's own for this CPU, rows padded to whole SIMD blocks.
        if (av_frame_get_buffer(_converted, 0) < 0) {
            av_frame_free(&_converted);
            error = "out of memory for a picture of " + std::to_string(w) + " x " + std::to_string(h);
            return false;
        }
    }
    sws_scale(_scaler, picture.data, picture.linesize, 0, h, _converted->data, _converted->linesize);
    const size_t row = static_cast<size_t>(w) * 4;
    // With h = 3, source row 0 lands in row 2 and row 2 in row 0; the source steps by linesize,
    // which may exceed w * 4.
    for (int y = 0; y < h; ++y)
        std::memcpy(rgba + static_cast<size_t>(h - 1 - y) * row,
                    _converted->data[0] + static_cast<ptrdiff_t>(y) * _converted->linesize[0], row);
    return true;
}

}  // namespace services
