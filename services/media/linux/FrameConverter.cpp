#include "services/media/linux/FrameConverter.h"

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
    // av_cpu_count follows the process's CPU affinity, so a recording confined to two cores
    // converts in two bands, not in as many as the machine has.
    _threads = threads > 0 ? threads : av_cpu_count();
    _scaler = sws_alloc_context();
    _source = av_frame_alloc();
    if (!_scaler || !_source) {
        error = "out of memory";
        return false;
    }
    av_opt_set_int(_scaler, "srcw", width, 0);
    av_opt_set_int(_scaler, "srch", height, 0);
    av_opt_set_int(_scaler, "src_format", AV_PIX_FMT_RGBA, 0);
    av_opt_set_int(_scaler, "dstw", width, 0);
    av_opt_set_int(_scaler, "dsth", height, 0);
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
    _source->width = width;
    _source->height = height;
    return true;
}

bool FrameConverter::convert(const uint8_t* rgba, AVFrame& picture) {
    const int w = _width, h = _height;
    const int stride = w * 4;
    // The frame lends the caller's pixels to the scaler: a frame without a buffer of its own
    // would be copied whole (8 MB at 1080 × 1920) before every conversion.
    auto* pixels = const_cast<uint8_t*>(rgba);
    _source->buf[0] = av_buffer_create(pixels, static_cast<size_t>(h) * stride, [](void*, uint8_t*) {}, nullptr, 0);
    if (!_source->buf[0]) return false;
    // Rows bottom-up: start at the last row and walk backwards.
    _source->data[0] = pixels + static_cast<size_t>(h - 1) * stride;
    _source->linesize[0] = -stride;
    // The picture is the padded size; the scaler writes the picture's own size.
    const int paddedWidth = picture.width, paddedHeight = picture.height;
    picture.width = w;
    picture.height = h;
    const int rc = sws_scale_frame(_scaler, &picture, _source);
    picture.width = paddedWidth;
    picture.height = paddedHeight;
    av_buffer_unref(&_source->buf[0]);
    _source->data[0] = nullptr;
    if (rc < 0) return false;

    // Odd sizes: the padding column and row repeat the picture's edge.
    uint8_t* luma = picture.data[0];
    const int lumaStride = picture.linesize[0];
    if (w & 1)
        for (int y = 0; y < h; ++y) luma[static_cast<size_t>(y) * lumaStride + w] = luma[static_cast<size_t>(y) * lumaStride + w - 1];
    if (h & 1)
        std::memcpy(luma + static_cast<size_t>(h) * lumaStride, luma + static_cast<size_t>(h - 1) * lumaStride,
                    static_cast<size_t>(picture.width));
    return true;
}

}  // namespace services
