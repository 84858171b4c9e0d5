#pragma once
// The recorder's colour conversion: RGBA frames with rows bottom-up, as the GPU reads them back,
// into the encoder's YUV 4:2:0 pictures (BT.709, limited range), odd sizes padded to even by
// repeating the edge. swscale splits each picture into bands over threads of its own: on one core
// a phone-sized frame takes about 4 ms, which alone would hold a recording near the rate the
// encoder itself keeps up with.
#include <cstdint>
#include <string>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace services {

class FrameConverter {
public:
    // swscale's filter for the chroma planes; the benchmark hands the same to its ffmpeg peer.
    static constexpr const char* SCALER = "bilinear";

    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // threads: bands converted at once; 0 = one per core this process may run on.
    bool open(int width, int height, int threads, std::string& error);
    // rgba: width × height × 4 bytes, rows bottom-up. picture: a writable YUV 4:2:0 frame of the
    // padded size, padded at the right and at the bottom, whose planes FFmpeg allocated
    // (av_frame_get_buffer): swscale's SIMD paths write whole blocks past a row's end, into the
    // padding such planes carry. False when swscale fails.
    bool convert(const uint8_t* rgba, AVFrame& picture);

    int threads() const { return _threads; }

private:
    void pad(const uint8_t* rgba);

    SwsContext* _scaler = nullptr;
    AVFrame* _source = nullptr;
    int _width = 0, _height = 0, _paddedWidth = 0, _paddedHeight = 0, _threads = 1;
    std::vector<uint8_t> _padded;  // odd sizes only
};

}  // namespace services
