#include "services/camera/linux/FeedDecoder.h"

#include <mutex>
#include <string>
#include <vector>

#include "engine/render/ImageCodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace services {
namespace {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_make_error_string(text, sizeof text, code);
    return text;
}

void registerDevices() {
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

bool overBudget(int64_t width, int64_t height) {
    return width > 0 && height > 0 && static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > PIXEL_BUDGET;
}

std::string budgetText() { return std::to_string(PIXEL_BUDGET) + " pixels"; }

}  // namespace

struct FeedDecoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* picture = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    bool draining = false;
    std::function<bool()> interrupted;

    static int onInterrupt(void* self) {
        auto* impl = static_cast<Impl*>(self);
        return impl->interrupted && impl->interrupted() ? 1 : 0;
    }

    void close() {
        sws_freeContext(scaler);
        scaler = nullptr;
        av_frame_free(&picture);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        stream = -1;
        draining = false;
    }

    bool convert(DecodedFrame& frame, std::string& error) {
        const int w = picture->width, h = picture->height;
        if (w <= 0 || h <= 0 || overBudget(w, h)) {
            error = "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " is over the budget of " +
                    budgetText();
            return false;
        }
        scaler = sws_getCachedContext(scaler, w, h, static_cast<AVPixelFormat>(picture->format), w, h, AV_PIX_FMT_RGBA,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) {
            error = "unsupported picture format";
            return false;
        }
        frame.width = w;
        frame.height = h;
        frame.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        // Writing the last row first with a negative stride turns the picture bottom-up.
        const int stride = w * 4;
        uint8_t* dst[4] = {frame.pixels.data() + static_cast<size_t>(h - 1) * stride, nullptr, nullptr, nullptr};
        int dstStride[4] = {-stride, 0, 0, 0};
        sws_scale(scaler, picture->data, picture->linesize, 0, h, dst, dstStride);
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
    switch (source.kind) {
        case CameraSource::Kind::Test:
            input = av_find_input_format("lavfi");
            if (!input) {
                error = "this FFmpeg has no generated sources (lavfi)";
                return false;
            }
            break;
        case CameraSource::Kind::Device:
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
    }
    d.format = avformat_alloc_context();
    d.format->interrupt_callback = {&Impl::onInterrupt, &d};
    int rc = avformat_open_input(&d.format, source.url().c_str(), input, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = errorText(rc);
        d.format = nullptr;  // freed by avformat_open_input on failure
        return false;
    }
    // Finding the stream's parameters may decode a picture: it is held to the budget too.
    std::vector<AVDictionary*> probeOptions(d.format->nb_streams, nullptr);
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
    if (av_seek_frame(d.format, d.stream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(d.format, -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
        return false;
    avcodec_flush_buffers(d.codec);
    d.draining = false;
    return true;
}

double FeedDecoder::frameDuration() const {
    const Impl& d = *_impl;
    if (d.format && d.stream >= 0) {
        const AVRational rate = av_guess_frame_rate(d.format, d.format->streams[d.stream], nullptr);
        if (rate.num > 0 && rate.den > 0) {
            const double seconds = av_q2d(av_inv_q(rate));
            if (seconds > 0.001 && seconds < 2) return seconds;
        }
    }
    return 1.0 / 30.0;
}

}  // namespace services
