#pragma once
// The recorder's colour conversion: RGBA frames with rows bottom-up, as the GPU reads them back,
// into the encoder's YUV 4:2:0 pictures (BT.709, limited range), odd sizes padded to even by
// repeating the edge. The chroma is what swscale's bilinear filter gives (SCALER): each pair of
// columns averaged, rows weighted 1 3 3 1 around the pair they stand for, so the video looks as it
// did when swscale converted it; rounding is to the nearest step, never worse than swscale's
// dithered 15-bit path. Converted here in one pass over the pixels (AVX2 where the processor has
// it) instead of through swscale's line buffers and scalers, in about half of swscale's time: on
// two cores that time is taken from x264. Bands of rows may go to threads of the converter's own.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVFrame;

namespace services {

class FrameConverter {
public:
    // The swscale filter whose output this conversion reproduces; the benchmark hands it to its
    // ffmpeg peer.
    static constexpr const char* SCALER = "bilinear";

    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // threads: bands converted at once (the caller's thread takes one); 0 = one band per core
    // this process may run on, at most MAX_AUTO_THREADS: past that the memory, not the cores,
    // sets the pace.
    static constexpr int MAX_AUTO_THREADS = 4;
    bool open(int width, int height, int threads, std::string& error);
    // rgba: width × height × 4 bytes, rows bottom-up; nothing past them is read. picture: a
    // writable YUV 4:2:0 frame of at least the padded size. False when not open or the picture
    // is too small.
    bool convert(const uint8_t* rgba, AVFrame& picture);

    int threads() const { return _threads; }

    // The same conversion without SIMD, for processors without AVX2 and for checking it.
    static void convertPlainly(bool plain);

private:
    void convertBand(int band);
    void serve(int band);

    int _width = 0, _height = 0, _paddedWidth = 0, _paddedHeight = 0, _threads = 1;

    // The frame being converted, and the helpers' hand-over.
    const uint8_t* _rgba = nullptr;
    AVFrame* _picture = nullptr;
    std::vector<std::thread> _helpers;
    std::mutex _mutex;
    std::condition_variable _start, _finished;
    long _generation = 0;
    int _pending = 0;
    bool _stop = false;
};

}  // namespace services
