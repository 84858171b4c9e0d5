#pragma once
// Opens a camera source with FFmpeg and decodes its pictures into RGBA pixels laid out like a
// texture's (rows bottom-up). Pictures are held to the image codec's pixel budget: a source whose
// pictures are bigger is refused when it opens, before anything of that size is allocated. A
// file source is read as a regular file only, and a device source must be a character device:
// a FIFO would hold the worker in open(2), out of reach of any interrupt. Used on the camera's
// worker thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/camera/linux/CameraSource.h"

namespace services {

struct DecodedFrame {
    std::vector<uint8_t> pixels;  // width × height × 4, rows bottom-up
    int width = 0, height = 0;
    double seconds = 0;  // presentation time in the source; -1 when it has none
};

class FeedDecoder {
public:
    FeedDecoder();
    ~FeedDecoder();
    FeedDecoder(const FeedDecoder&) = delete;
    FeedDecoder& operator=(const FeedDecoder&) = delete;

    // interrupted() is polled while FFmpeg waits on the source; true ends the wait.
    bool open(const CameraSource& source, std::function<bool()> interrupted, std::string& error);
    void close();

    enum class Result { Frame, EndOfStream, Error };
    // The next picture into frame (its buffer is reused).
    Result next(DecodedFrame& frame, std::string& error);
    // Back to the first picture, for looping a file; false when the source cannot seek.
    bool rewind();
    // The source's nominal seconds per picture (1/30 when it does not say).
    double frameDuration() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace services
