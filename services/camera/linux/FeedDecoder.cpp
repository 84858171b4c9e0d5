/*
 * Turns a camera source into a run of RGBA pictures. open() maps the source kind to an FFmpeg
 * input, checks the file or device and the picture size, and sets up one video decoder; next()
 * then feeds it packets until a picture comes out, and convert() copies that picture into the
 * caller's frame with its time in seconds. The FFmpeg objects live in Impl, where a non-null
 * format marks the source as open. close() takes a half-built state too, so open() uses it to
 * clean up after failures and before opening again.
 */
#include "services/camera/linux/FeedDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/render/ImageCodec.h"
#include "services/camera/linux/RgbaPictureConverter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

namespace services {
namespace {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_make_error_string(text, sizeof text, code);
    return text;
}

void registerDevices() {
    // Several decoders may open at once, each on its own worker thread, so the process-wide
    // registration runs exactly once and the others wait for it.
    static std::once_flag once;
    std::call_once(once, [] {
        avdevice_register_all();
        // Our own log lines say what went wrong; FFmpeg's chatter stays out of the console.
        av_log_set_level(AV_LOG_FATAL);
    });
}

// A camera picture may be as big as a picture the image codec decodes, no bigger: FFmpeg would
// otherwise allocate whatever a file's header claims, several times over.
const size_t PIXEL_BUDGET = engine::DecodeOptions{}.pixelBudget;

// Two positive int sizes multiply to less than 2^62, so the 64-bit product cannot overflow. Sizes
// of zero or less count as within the budget here, which is why callers test for them separately.
bool overBudget(int64_t width, int64_t height) {
    return width > 0 && height > 0 && static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > PIXEL_BUDGET;
}

std::string budgetText() { return std::to_string(PIXEL_BUDGET) + " pixels"; }

const char* kindOfFile(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISREG(mode)) return "a regular file";
    return "no kind of file known";
}

// A file source is read as a regular file only. Opening a FIFO for reading waits for a writer
// that may never come, inside open(2) where no interrupt reaches: so the file is opened without
// waiting and looked at before anything reads from it, and FFmpeg reads from that descriptor.
int openRegularFile(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd < 0) {
        // The stat() below may overwrite errno, so the reason open() failed is kept first.
        const int openErrno = errno;
        // A socket cannot be opened at all; say what it is rather than "no such device".
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            error = std::string("it is ") + kindOfFile(st.st_mode) + ", not a regular file";
        else error = std::strerror(openErrno);
        return -1;
    }
    // The descriptor is examined, not the path again, so the file that was checked is the one that
    // will be read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = std::string("it is ") + kindOfFile(st.st_mode) + ", not a regular file";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The caller now owns the descriptor; Impl::close() gives it back.
    return fd;
}

// A V4L2 camera is a character device; anything else under /dev/ is refused before FFmpeg opens it.
bool isCharacterDevice(const std::string& path, std::string& error) {
    // stat() follows symbolic links, so a link that leads to a character device is accepted, and
    // nothing is opened to find out.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (S_ISCHR(st.st_mode)) return true;
    error = std::string("it is ") + kindOfFile(st.st_mode) + ", not a camera device";
    return false;
}

constexpr int FILE_BUFFER_BYTES = 64 * 1024;

}  // namespace

// FFmpeg keeps this object's address as the argument of the callbacks below, so it must not move
// while a source is open; FeedDecoder holds it by pointer for its whole life.
struct FeedDecoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* picture = nullptr;
    std::unique_ptr<RgbaPictureConverter> converter;
    int stream = -1;
    bool draining = false;
    std::function<bool()> interrupted;
    int file = -1;  // a file source's descriptor, read through fileInput
    AVIOContext* fileInput = nullptr;

    // FFmpeg calls this while it waits; 1 makes the blocking call give up. Without a function to
    // ask, nothing is interrupted.
    static int onInterrupt(void* self) {
        auto* impl = static_cast<Impl*>(self);
        return impl->interrupted && impl->interrupted() ? 1 : 0;
    }

    // Stands in for FFmpeg's own file reading, so it asks about an interrupt itself before each
    // read. The end of the file has to be reported as AVERROR_EOF, since a plain 0 is not an end
    // to FFmpeg, and a read broken off by a signal is simply repeated.
    static int readFile(void* self, uint8_t* buffer, int size) {
        auto* impl = static_cast<Impl*>(self);
        if (onInterrupt(self)) return AVERROR_EXIT;
        for (;;) {
            const ssize_t n = ::read(impl->file, buffer, static_cast<size_t>(size));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return AVERROR(errno);
            return n == 0 ? AVERROR_EOF : static_cast<int>(n);
        }
    }

    static int64_t seekFile(void* self, int64_t offset, int whence) {
        auto* impl = static_cast<Impl*>(self);
        // With AVSEEK_SIZE FFmpeg asks for the file's length and expects the read position to stay
        // where it is.
        if (whence & AVSEEK_SIZE) {
            struct stat st {};
            return ::fstat(impl->file, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
        }
        // AVSEEK_FORCE is FFmpeg's own flag bit; lseek() would reject a whence that still carried
        // it.
        const off_t at = ::lseek(impl->file, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
    }

    bool attachFile(const std::string& path, std::string& error) {
        file = openRegularFile(path, error);
        if (file < 0) return false;
        auto* buffer = static_cast<uint8_t*>(av_malloc(FILE_BUFFER_BYTES));
        if (buffer) fileInput = avio_alloc_context(buffer, FILE_BUFFER_BYTES, 0, this, &readFile, nullptr, &seekFile);
        // Either allocation may have failed; av_free() accepts null, so one branch serves both.
        // The descriptor stays open here, and open() releases it through close().
        if (!fileInput) {
            av_free(buffer);
            error = "out of memory";
            return false;
        }
        // With pb set before avformat_open_input(), FFmpeg reads through our callbacks instead of
        // opening the path. The flag leaves pb for us to free.
        format->pb = fileInput;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        return true;
    }

    // The order matters: the demuxer may still use its input while it closes, so fileInput goes
    // after format, and the descriptor after both. The calls accept null and reset their pointers,
    // so closing twice does nothing more.
    void close() {
        converter.reset();
        av_frame_free(&picture);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (fileInput) {
            // FFmpeg may have replaced the buffer given to avio_alloc_context(), so the current
            // one is freed through the context, which does not free it itself.
            av_freep(&fileInput->buffer);
            avio_context_free(&fileInput);
        }
        if (file >= 0) ::close(file);
        file = -1;
        stream = -1;
        draining = false;
    }

    bool convert(DecodedFrame& frame, std::string& error) {
        const int w = picture->width, h = picture->height;
        // Checked for each picture, because a stream can change its size after open() has looked
        // at it.
        if (w <= 0 || h <= 0 || overBudget(w, h)) {
            error = "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " is over the budget of " +
                    budgetText();
            return false;
        }
        frame.width = w;
        frame.height = h;
        // Four bytes per pixel: 640 x 480 needs 1,228,800. A buffer that already has the capacity
        // is not allocated again.
        frame.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        if (!converter) converter = std::make_unique<RgbaPictureConverter>();
        if (!converter->convert(*picture, frame.pixels.data(), error)) return false;
        // Timestamps count in units of the stream's time base: 3000 at 1/90000 is 0.033 s. A
        // picture without one gets -1, which tells the player to use the nominal duration.
        const int64_t pts = picture->best_effort_timestamp;
        frame.seconds =
            pts == AV_NOPTS_VALUE ? -1 : static_cast<double>(pts) * av_q2d(format->streams[stream]->time_base);
        return true;
    }
};

FeedDecoder::FeedDecoder() : _impl(std::make_unique<Impl>()) {}
FeedDecoder::~FeedDecoder() { close(); }

void FeedDecoder::close() { _impl->close(); }

bool FeedDecoder::open(const CameraSource& source, std::function<bool()> interrupted, std::string& error) {
    registerDevices();
    close();
    Impl& d = *_impl;
    d.interrupted = std::move(interrupted);
    const AVInputFormat* input = nullptr;
    AVDictionary* options = nullptr;
    // The returns inside this switch leave nothing to free: only the File case fills the options,
    // and it goes on to the code below.
    switch (source.kind) {
        case CameraSource::Kind::Test:
            input = av_find_input_format("lavfi");
            if (!input) {
                error = "this FFmpeg has no generated sources (lavfi)";
                return false;
            }
            break;
        case CameraSource::Kind::Device:
            if (!isCharacterDevice(source.path, error)) return false;
            input = av_find_input_format("video4linux2");
            if (!input) {
                error = "this FFmpeg has no V4L2 support";
                return false;
            }
            break;
        case CameraSource::Kind::File:
            // A file is a file: no network or other protocols, and no "%d" image sequences.
            av_dict_set(&options, "protocol_whitelist", "file", 0);
            av_dict_set(&options, "pattern_type", "none", 0);
            break;
        case CameraSource::Kind::None: error = "no camera configured"; return false;
        case CameraSource::Kind::World: error = "the rendered place is drawn, not decoded"; return false;
    }
    d.format = avformat_alloc_context();
    // Set before opening, because avformat_open_input() itself can block on a slow source.
    d.format->interrupt_callback = {&Impl::onInterrupt, &d};
    if (source.kind == CameraSource::Kind::File && !d.attachFile(source.path, error)) {
        av_dict_free(&options);
        close();
        return false;
    }
    int rc = avformat_open_input(&d.format, source.url().c_str(), input, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = errorText(rc);
        d.format = nullptr;  // freed by avformat_open_input on failure
        close();             // the file it was to read
        return false;
    }
    // Finding the stream's parameters may decode a picture: it is held to the budget too.
    std::vector<AVDictionary*> probeOptions(d.format->nb_streams, nullptr);
    // FFmpeg expects one dictionary per stream known at this point. It may leave entries behind,
    // so each is freed afterwards whether probing worked or not.
    for (AVDictionary*& o : probeOptions) av_dict_set_int(&o, "max_pixels", static_cast<int64_t>(PIXEL_BUDGET), 0);
    rc = avformat_find_stream_info(d.format, probeOptions.empty() ? nullptr : probeOptions.data());
    for (AVDictionary*& o : probeOptions) av_dict_free(&o);
    if (rc < 0) {
        error = "cannot read the stream: " + errorText(rc);
        close();
        return false;
    }
    const AVCodec* decoder = nullptr;
    d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (d.stream < 0 || !decoder) {
        // The message is chosen before close(), which resets the stream index that holds the error
        // code.
        error = d.stream == AVERROR_DECODER_NOT_FOUND ? "no decoder for its pictures" : "it holds no pictures";
        close();
        return false;
    }
    const AVCodecParameters* parameters = d.format->streams[d.stream]->codecpar;
    if (overBudget(parameters->width, parameters->height)) {
        error = "its pictures are " + std::to_string(parameters->width) + " x " + std::to_string(parameters->height) +
                ", over the budget of " + budgetText();
        close();
        return false;
    }
    // A size that could not be found within the budget is a picture too big to decode.
    if (parameters->width <= 0 || parameters->height <= 0) {
        error = "the size of its pictures cannot be read within the budget of " + budgetText();
        close();
        return false;
    }
    d.codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(d.codec, parameters);
    d.codec->max_pixels = static_cast<int64_t>(PIXEL_BUDGET);  // a stream that grows later stays held
    d.codec->thread_count = 2;
    if ((rc = avcodec_open2(d.codec, decoder, nullptr)) < 0) {
        error = "cannot open its decoder: " + errorText(rc);
        close();
        return false;
    }
    d.packet = av_packet_alloc();
    d.picture = av_frame_alloc();
    return true;
}

// Asks the decoder for a picture first and reads a packet only when it answers EAGAIN, since one
// packet may yield no picture or several. Packets of other streams, such as sound, are read and
// dropped.
FeedDecoder::Result FeedDecoder::next(DecodedFrame& frame, std::string& error) {
    Impl& d = *_impl;
    if (!d.format) {
        error = "not open";
        return Result::Error;
    }
    for (;;) {
        int rc = avcodec_receive_frame(d.codec, d.picture);
        if (rc == 0) {
            const bool ok = d.convert(frame, error);
            av_frame_unref(d.picture);
            if (ok) return Result::Frame;
            return Result::Error;
        }
        if (rc == AVERROR_EOF) return Result::EndOfStream;
        if (rc != AVERROR(EAGAIN)) {
            error = "cannot decode: " + errorText(rc);
            return Result::Error;
        }
        if (d.draining) return Result::EndOfStream;
        rc = av_read_frame(d.format, d.packet);
        if (rc == AVERROR_EOF) {
            // The decoder may still hold delayed pictures when the file ends. A null packet makes
            // it hand them out, and the loop goes on receiving until it reports the end.
            d.draining = true;
            avcodec_send_packet(d.codec, nullptr);
            continue;
        }
        if (rc < 0) {
            error = errorText(rc);
            return Result::Error;
        }
        if (d.packet->stream_index == d.stream) {
            rc = avcodec_send_packet(d.codec, d.packet);
            // A damaged packet costs one picture, not the feed.
            if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                av_packet_unref(d.packet);
                error = "cannot decode: " + errorText(rc);
                return Result::Error;
            }
        }
        av_packet_unref(d.packet);
    }
}

bool FeedDecoder::rewind() {
    Impl& d = *_impl;
    if (!d.format) return false;
    // First seeks the video stream to time 0 or the key picture before it; if the format refuses,
    // a second attempt accepts whatever position the file can offer.
    if (av_seek_frame(d.format, d.stream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(d.format, -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
        return false;
    // A drained decoder keeps answering end of stream until it is flushed, and old reference
    // pictures must not leak into the new pass.
    avcodec_flush_buffers(d.codec);
    d.draining = false;
    return true;
}

double FeedDecoder::frameDuration() const {
    const Impl& d = *_impl;
    if (d.format && d.stream >= 0) {
        const AVRational rate = av_guess_frame_rate(d.format, d.format->streams[d.stream], nullptr);
        // 30000/1001 pictures a second gives 0.0334 s. Rates whose duration falls outside 0.001 to
        // 2 s, both ends excluded, are taken as unusable: 0.5 a second would be exactly 2 s and
        // yields 1/30 instead.
        if (rate.num > 0 && rate.den > 0) {
            const double seconds = av_q2d(av_inv_q(rate));
            if (seconds > 0.001 && seconds < 2) return seconds;
        }
    }
    return 1.0 / 30.0;
}

}  // namespace services
