// The camera's conversion of decoded pictures to texture pixels, at widths swscale's SIMD blocks
// do not divide: the picture arrives whole and upright, and nothing past the pixels is written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "services/camera/linux/RgbaPictureConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

using namespace services;

namespace {

struct Rgb {
    int r, g, b;
};
// Quadrants of the picture as it is seen, top row first.
constexpr Rgb TOP_LEFT{230, 30, 30}, TOP_RIGHT{30, 220, 40}, BOTTOM_LEFT{40, 40, 230}, BOTTOM_RIGHT{235, 235, 235};

Rgb quadrant(int x, int rowFromTop, int w, int h) {
    const bool top = rowFromTop < h / 2, left = x < w / 2;
    return top ? (left ? TOP_LEFT : TOP_RIGHT) : (left ? BOTTOM_LEFT : BOTTOM_RIGHT);
}

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

FramePtr allocated(AVPixelFormat format, int w, int h) {
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = w;
    frame->height = h;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    return frame;
}

// A decoder's picture of the four quadrants in the given format, made by swscale between frames
// FFmpeg allocated itself (aligned and padded, as a decoder's are). An odd size is made one pixel
// bigger and cropped, as a decoder crops: swscale's own subsampling of an odd edge is not what
// these tests look at.
FramePtr decodedPicture(AVPixelFormat format, int w, int h) {
    const int ew = w + (w & 1), eh = h + (h & 1);
    FramePtr rgb = allocated(AV_PIX_FMT_RGB24, ew, eh);
    for (int y = 0; y < eh; ++y)
        for (int x = 0; x < ew; ++x) {
            const Rgb c = quadrant(x, y, w, h);
            uint8_t* p = rgb->data[0] + static_cast<ptrdiff_t>(y) * rgb->linesize[0] + x * 3;
            p[0] = static_cast<uint8_t>(c.r);
            p[1] = static_cast<uint8_t>(c.g);
            p[2] = static_cast<uint8_t>(c.b);
        }
    FramePtr picture = allocated(format, ew, eh);
    SwsContext* to = sws_getContext(ew, eh, AV_PIX_FMT_RGB24, ew, eh, format, SWS_POINT, nullptr, nullptr, nullptr);
    EXPECT_NE(to, nullptr);
    sws_scale(to, rgb->data, rgb->linesize, 0, eh, picture->data, picture->linesize);
    sws_freeContext(to);
    picture->width = w;
    picture->height = h;
    return picture;
}

struct Case {
    int width, height;
    AVPixelFormat format;
};

std::string caseName(const testing::TestParamInfo<Case>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" +
           av_get_pix_fmt_name(info.param.format);
}

class RgbaPictureConverterWidths : public testing::TestWithParam<Case> {};

constexpr uint8_t CANARY = 0xA5;
constexpr size_t CANARY_BYTES = 4096;

}  // namespace

TEST_P(RgbaPictureConverterWidths, ThePictureArrivesUprightAndNothingPastItsPixelsIsWritten) {
    const int w = GetParam().width, h = GetParam().height;
    const AVPixelFormat format = GetParam().format;
    FramePtr picture = decodedPicture(format, w, h);
    const size_t size = static_cast<size_t>(w) * h * 4;
    std::vector<uint8_t> buffer(size + CANARY_BYTES, CANARY);

    RgbaPictureConverter converter;
    std::string error;
    // Twice: the second picture reuses what the first set up.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(converter.convert(*picture, buffer.data(), error)) << error;
        size_t touched = 0;
        for (size_t i = size; i < buffer.size(); ++i) touched += buffer[i] != CANARY;
        ASSERT_EQ(touched, 0u) << "bytes written past the " << size << " bytes of pixels";
    }
    // Rows bottom-up: texture row y is the picture's row h - 1 - y. Each quadrant's middle, and
    // the last column, where an overrun of the row before would show.
    auto expectAt = [&](int x, int y) {
        const Rgb want = quadrant(x, h - 1 - y, w, h);
        const uint8_t* p = buffer.data() + (static_cast<size_t>(y) * w + x) * 4;
        EXPECT_NEAR(p[0], want.r, 24) << "at " << x << ", " << y;
        EXPECT_NEAR(p[1], want.g, 24) << "at " << x << ", " << y;
        EXPECT_NEAR(p[2], want.b, 24) << "at " << x << ", " << y;
        EXPECT_EQ(p[3], 255) << "at " << x << ", " << y;
    };
    for (int y : {h / 4, h - 1 - h / 4})
        for (int x : {w / 4, w - 1 - w / 4, w - 1}) expectAt(x, y);
    expectAt(w - 1, 0);
    expectAt(w - 1, h - 1);
}

// The widths that broke a phone's 1080 × 1920 portrait feed, odd ones, and ones the blocks divide.
INSTANTIATE_TEST_SUITE_P(FeedWidths, RgbaPictureConverterWidths,
                         testing::Values(Case{536, 24, AV_PIX_FMT_YUV420P}, Case{540, 24, AV_PIX_FMT_YUV420P},
                                         Case{648, 24, AV_PIX_FMT_YUV420P}, Case{1000, 24, AV_PIX_FMT_YUV420P},
                                         Case{1080, 1920, AV_PIX_FMT_YUV420P}, Case{1081, 25, AV_PIX_FMT_YUV420P},
                                         Case{333, 17, AV_PIX_FMT_YUV420P}, Case{15, 9, AV_PIX_FMT_YUV420P},
                                         Case{1080, 24, AV_PIX_FMT_RGB24}, Case{1000, 24, AV_PIX_FMT_RGB24},
                                         Case{1080, 24, AV_PIX_FMT_YUYV422}, Case{1001, 23, AV_PIX_FMT_YUYV422},
                                         Case{1080, 24, AV_PIX_FMT_NV12}, Case{540, 24, AV_PIX_FMT_YUVJ420P},
                                         Case{1088, 24, AV_PIX_FMT_YUV420P}, Case{1280, 24, AV_PIX_FMT_YUV420P}),
                         caseName);
