// The recorder's colour conversion at widths swscale's SIMD blocks do not divide: it reads
// nothing past the caller's pixels (they end right at a page that cannot be read) and the
// picture arrives whole in the encoder's frame.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include "services/media/linux/FrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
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
