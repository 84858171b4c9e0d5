#include "services/media/linux/FrameConverter.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace services {

FrameConverter::~FrameConverter() {
    sws_freeContext(_scaler);
    av_frame_free(&_source);
}

bool FrameConverter::open(int width, int height, int threads, std::string& error) {
    _width = width;
    _height = height;
    _paddedWidth = width + (width & 1);
    _paddedHeight = height + (height & 1);
    // av_cpu_count follows the process's CPU affinity, so a recording confined to two cores
    // converts in two bands, not in as many as the machine has.
    _threads = threads > 0 ? threads : av_cpu_count();
    _scaler = sws_alloc_context();
    _source = av_frame_alloc();
    if (!_scaler || !_source) {
        error = "out of memory";
        return false;
    }
    // Odd sizes are converted from a copy padded with the edge pixels: converted at their own
    // size, the chroma of the last column (or row) would blend the edge with black.
    av_opt_set_int(_scaler, "srcw", _paddedWidth, 0);
    av_opt_set_int(_scaler, "srch", _paddedHeight, 0);
    av_opt_set_int(_scaler, "src_format", AV_PIX_FMT_RGBA, 0);
    av_opt_set_int(_scaler, "dstw", _paddedWidth, 0);
    av_opt_set_int(_scaler, "dsth", _paddedHeight, 0);
    av_opt_set_int(_scaler, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set(_scaler, "sws_flags", SCALER, 0);
    av_opt_set_int(_scaler, "threads", _threads, 0);
    if (sws_init_context(_scaler, nullptr, nullptr) < 0) {
        error = "cannot set up the colour conversion";
        return false;
    }
    // Screen pixels are sRGB; HD video is BT.709 with limited range.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(_scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    _source->format = AV_PIX_FMT_RGBA;
    _source->width = _paddedWidth;
    _source->height = _paddedHeight;
    if (_paddedWidth != width || _paddedHeight != height)
        _padded.resize(static_cast<size_t>(_paddedWidth) * _paddedHeight * 4);
    return true;
}

void FrameConverter::pad(const uint8_t* rgba) {
    const size_t row = static_cast<size_t>(_width) * 4, paddedRow = static_cast<size_t>(_paddedWidth) * 4;
    // Rows bottom-up: the padding row, the picture's new bottom, comes first in memory.
    const int extraRows = _paddedHeight - _height;
    for (int y = 0; y < _paddedHeight; ++y) {
        const uint8_t* from = rgba + static_cast<size_t>(std::max(0, y - extraRows)) * row;
        uint8_t* to = _padded.data() + static_cast<size_t>(y) * paddedRow;
        std::memcpy(to, from, row);
        if (_paddedWidth != _width) std::memcpy(to + row, from + row - 4, 4);
    }
}

bool FrameConverter::convert(const uint8_t* rgba, AVFrame& picture) {
    if (!_padded.empty()) {
        pad(rgba);
        rgba = _padded.data();
    }
    const int h = _paddedHeight;
    const int stride = _paddedWidth * 4;
    // The frame lends the pixels to the scaler: a frame without a buffer of its own would be
    // copied whole (8 MB at 1080 × 1920) before every conversion.
    auto* pixels = const_cast<uint8_t*>(rgba);
    _source->buf[0] = av_buffer_create(
        pixels, static_cast<size_t>(h) * stride, [](void*, uint8_t*) {}, nullptr, 0);
    if (!_source->buf[0]) return false;
    // Rows bottom-up: start at the last row and walk backwards.
    _source->data[0] = pixels + static_cast<size_t>(h - 1) * stride;
    _source->linesize[0] = -stride;
    const int rc = sws_scale_frame(_scaler, &picture, _source);
    av_buffer_unref(&_source->buf[0]);
    _source->data[0] = nullptr;
    return rc >= 0;
}

}  // namespace services
