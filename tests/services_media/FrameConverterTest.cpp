// The recorder's colour conversion at widths swscale's SIMD blocks do not divide: it reads
// nothing past the caller's pixels (they end right at a page that cannot be read) and the
// picture arrives whole in the encoder's frame.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include "services/media/linux/FrameConverter.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

using namespace services;

namespace {

// size bytes that end exactly where an unreadable page begins: a read past them faults.
class BytesBeforeAGuardPage {
public:
    explicit BytesBeforeAGuardPage(size_t size) : _size(size) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        _mapped = (size + page - 1) / page * page + page;
        void* map = mmap(nullptr, _mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(map, MAP_FAILED);
        _base = static_cast<uint8_t*>(map);
        EXPECT_EQ(mprotect(_base + _mapped - page, page, PROT_NONE), 0);
        _data = _base + _mapped - page - size;
    }
    ~BytesBeforeAGuardPage() { munmap(_base, _mapped); }
    uint8_t* data() const { return _data; }
    size_t size() const { return _size; }

private:
    size_t _size, _mapped = 0;
    uint8_t* _base = nullptr;
    uint8_t* _data = nullptr;
};

struct Size {
    int width, height;
};

class FrameConverterWidths : public testing::TestWithParam<Size> {};

}  // namespace

TEST_P(FrameConverterWidths, ReadsOnlyThePixelsItIsGivenAndConvertsThemWhole) {
    const auto [w, h] = GetParam();
    BytesBeforeAGuardPage rgba(static_cast<size_t>(w) * h * 4);
    // Rows bottom-up: the bottom half (first in memory) black, the top half white.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
            const uint8_t v = y < h / 2 ? 0 : 255;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    FrameConverter converter;
    std::string error;
    ASSERT_TRUE(converter.open(w, h, 2, error)) << error;
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = w + (w & 1);
    picture->height = h + (h & 1);
    ASSERT_EQ(av_frame_get_buffer(picture, 0), 0);
    for (int pass = 0; pass < 2; ++pass) ASSERT_TRUE(converter.convert(rgba.data(), *picture));
    // Limited range: white is 235, black 16. The picture's top row is first in the frame.
    auto luma = [&](int x, int rowFromTop) { return picture->data[0][rowFromTop * picture->linesize[0] + x]; };
    for (int x : {0, w / 2, w - 1}) {
        EXPECT_NEAR(luma(x, 0), 235, 3) << "column " << x;
        EXPECT_NEAR(luma(x, h - 1), 16, 3) << "column " << x;
    }
    av_frame_free(&picture);
}

INSTANTIATE_TEST_SUITE_P(RecordedWidths, FrameConverterWidths,
                         testing::Values(Size{536, 24}, Size{540, 24}, Size{648, 24}, Size{1000, 24}, Size{1080, 1920},
                                         Size{1081, 25}, Size{333, 17}, Size{15, 9}, Size{1088, 24}, Size{1280, 24}),
                         [](const testing::TestParamInfo<Size>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

namespace {

// The old way to convert, kept as the reference: swscale with the recorder's filter, BT.709,
// full-range pixels to limited-range video, from a copy padded with the edge pixels.
std::vector<uint8_t> convertedBySwscale(const std::vector<uint8_t>& rgba, int w, int h) {
    const int pw = w + (w & 1), ph = h + (h & 1);
    std::vector<uint8_t> padded(static_cast<size_t>(pw) * ph * 4);
    for (int y = 0; y < ph; ++y)  // top-down here; the source is bottom-up
        for (int x = 0; x < pw; ++x)
            std::memcpy(&padded[(static_cast<size_t>(y) * pw + x) * 4],
                        &rgba[(static_cast<size_t>(h - 1 - std::min(y, h - 1)) * w + std::min(x, w - 1)) * 4], 4);
    SwsContext* scaler = sws_alloc_context();
    av_opt_set_int(scaler, "srcw", pw, 0);
    av_opt_set_int(scaler, "srch", ph, 0);
    av_opt_set_int(scaler, "src_format", AV_PIX_FMT_RGBA, 0);
    av_opt_set_int(scaler, "dstw", pw, 0);
    av_opt_set_int(scaler, "dsth", ph, 0);
    av_opt_set_int(scaler, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set(scaler, "sws_flags", FrameConverter::SCALER, 0);
    EXPECT_GE(sws_init_context(scaler, nullptr, nullptr), 0);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    std::vector<uint8_t> out(static_cast<size_t>(pw) * ph * 3 / 2 + 64);
    uint8_t* planes[4] = {out.data(), out.data() + pw * ph, out.data() + pw * ph + pw * ph / 4, nullptr};
    int strides[4] = {pw, pw / 2, pw / 2, 0};
    const uint8_t* source[4] = {padded.data(), nullptr, nullptr, nullptr};
    int sourceStrides[4] = {pw * 4, 0, 0, 0};
    sws_scale(scaler, source, sourceStrides, 0, ph, planes, strides);
    sws_freeContext(scaler);
    out.resize(static_cast<size_t>(pw) * ph * 3 / 2);
    return out;
}

std::vector<uint8_t> planesOf(const AVFrame& picture) {
    std::vector<uint8_t> out;
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? picture.width / 2 : picture.width, h = plane ? picture.height / 2 : picture.height;
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = picture.data[plane] + static_cast<ptrdiff_t>(y) * picture.linesize[plane];
            out.insert(out.end(), row, row + w);
        }
    }
    return out;
}

std::vector<uint8_t> converted(const std::vector<uint8_t>& rgba, int w, int h, int threads) {
    FrameConverter converter;
    std::string error;
    EXPECT_TRUE(converter.open(w, h, threads, error)) << error;
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = w + (w & 1);
    picture->height = h + (h & 1);
    EXPECT_EQ(av_frame_get_buffer(picture, 0), 0);
    EXPECT_TRUE(converter.convert(rgba.data(), *picture));
    auto out = planesOf(*picture);
    av_frame_free(&picture);
    return out;
}

enum class Content { Noise, Gradient, Edges };

struct Case {
    Content content;
    int width, height;
};

// Rows bottom-up. Noise: every sample at random; a gradient across and down; hard colour edges
// every few pixels, the worst case for the chroma's filter.
std::vector<uint8_t> pictureOf(const Case& c) {
    std::vector<uint8_t> rgba(static_cast<size_t>(c.width) * c.height * 4);
    uint32_t seed = 12345;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * c.width + x) * 4];
            for (int k = 0; k < 4; ++k) {
                seed = seed * 1664525u + 1013904223u;
                switch (c.content) {
                    case Content::Noise: p[k] = static_cast<uint8_t>(seed >> 24); break;
                    case Content::Gradient:
                        p[k] = static_cast<uint8_t>((x * (k + 1) * 255 / c.width + y * 255 / c.height) / 2);
                        break;
                    case Content::Edges: p[k] = ((x / (3 + k)) + (y / (2 + k))) % 2 ? 255 : 0; break;
                }
            }
        }
    return rgba;
}

class FrameConverterPictures : public testing::TestWithParam<Case> {};

}  // namespace

// The video looks as it did when swscale converted it: every sample within one step of what it
// gave and nearly all the same, on noise, smooth gradients and hard edges, at even and odd sizes.
TEST_P(FrameConverterPictures, GivesWhatSwscaleGaveWithinOneStep) {
    const Case c = GetParam();
    const auto rgba = pictureOf(c);
    const auto ours = converted(rgba, c.width, c.height, 1), theirs = convertedBySwscale(rgba, c.width, c.height);
    ASSERT_EQ(ours.size(), theirs.size());
    const size_t lumaSize = static_cast<size_t>(c.width + (c.width & 1)) * (c.height + (c.height & 1));
    int worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        if (const int d = std::abs(ours[i] - theirs[i]); d > worst) {
            worst = d;
            worstAt = i;
        }
    size_t differ = 0;
    for (size_t i = 0; i < ours.size(); ++i) differ += ours[i] != theirs[i];
    // The two round differently (swscale from 15 bits, with dither): a few samples a step apart,
    // never a shift of the whole picture.
    EXPECT_LE(differ, ours.size() / 20) << "samples that differ";
    EXPECT_LE(worst, 1) << "at sample " << worstAt << (worstAt < lumaSize ? " (luma)" : " (chroma)") << ": ours "
                        << int(ours[worstAt]) << ", swscale's " << int(theirs[worstAt]);
}

// Spread over threads, and with or without SIMD, the picture is the same to the last bit.
TEST_P(FrameConverterPictures, IsTheSameOnAnyNumberOfThreadsAndWithoutSimd) {
    const Case c = GetParam();
    const auto rgba = pictureOf(c);
    const auto one = converted(rgba, c.width, c.height, 1);
    EXPECT_EQ(converted(rgba, c.width, c.height, 3), one) << "three bands";
    FrameConverter::convertPlainly(true);
    EXPECT_EQ(converted(rgba, c.width, c.height, 1), one) << "without SIMD";
    FrameConverter::convertPlainly(false);
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
    static const char* const NAMES[] = {"Noise", "Gradient", "Edges"};
    return std::string(NAMES[static_cast<int>(info.param.content)]) + "_" + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height);
}

INSTANTIATE_TEST_SUITE_P(Contents, FrameConverterPictures,
                         testing::Values(Case{Content::Noise, 1080, 64}, Case{Content::Noise, 101, 57},
                                         Case{Content::Gradient, 1080, 96}, Case{Content::Gradient, 333, 17},
                                         Case{Content::Edges, 1080, 64}, Case{Content::Edges, 47, 33},
                                         Case{Content::Noise, 15, 9}),
                         caseName);
