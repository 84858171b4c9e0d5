#include "services/media/linux/Mp4Encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace services {
namespace {

constexpr AVRational VIDEO_TIME_BASE{1, 90000};
constexpr int AUDIO_BIT_RATE = 128'000;
// Audio further than this from where its timestamp puts it is moved there (silence or a cut);
// closer than that it is taken as jitter of the capture and played on without a seam.
constexpr double AUDIO_GAP_SECONDS = 0.1;
constexpr double AUDIO_OVERLAP_SECONDS = 0.5;
// Audio that arrives before the first frame waits for it, up to this much.
constexpr double AUDIO_EARLY_SECONDS = 2.0;

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_make_error_string(text, sizeof text, code);
    return text;
}

void quietLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

}  // namespace

struct Mp4Encoder::Impl {
    RecorderSettings settings;
    AVFormatContext* output = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    AVAudioFifo* fifo = nullptr;
    bool headerWritten = false;

    long frames = 0;
    bool haveOrigin = false;
    long long origin = 0;
    int64_t lastVideoPts = -1;
    long long lastVideoTimestamp = 0;
    int64_t audioWritten = 0;  // sample frames placed on the sound track (fifo included)
    int64_t audioPts = 0;      // sample frames sent to the encoder
    std::deque<std::pair<std::vector<float>, long long>> early;
    std::vector<float> planar;

    ~Impl() {
        sws_freeContext(scaler);
        if (fifo) av_audio_fifo_free(fifo);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (output) {
            if (output->pb) avio_closep(&output->pb);
            avformat_free_context(output);
        }
    }

    bool drain(AVCodecContext* codec, AVStream* stream, std::string& error) {
        for (;;) {
            int rc = avcodec_receive_packet(codec, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) {
                error = "encoder failed: " + errorText(rc);
                return false;
            }
            if (codec == video && packet->duration == 0)
                packet->duration = static_cast<int64_t>(std::llround(VIDEO_TIME_BASE.den / std::max(1.0f, settings.frameRate)));
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(output, packet);
            if (rc < 0) {
                error = "cannot write the file: " + errorText(rc);
                return false;
            }
        }
    }

    bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error) {
        const int rc = avcodec_send_frame(codec, frame);
        if (rc < 0 && rc != AVERROR_EOF) {
            error = "encoder refused a frame: " + errorText(rc);
            return false;
        }
        return drain(codec, stream, error);
    }

    // Whole encoder frames from the fifo; with flush, the rest as a short last frame.
    bool encodeAudio(bool flush, std::string& error) {
        const int frameSize = audio->frame_size > 0 ? audio->frame_size : 1024;
        while (av_audio_fifo_size(fifo) >= frameSize || (flush && av_audio_fifo_size(fifo) > 0)) {
            const int n = std::min(frameSize, av_audio_fifo_size(fifo));
            av_frame_unref(sound);
            sound->nb_samples = n;
            sound->format = audio->sample_fmt;
            sound->sample_rate = audio->sample_rate;
            av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
            if (av_frame_get_buffer(sound, 0) < 0) {
                error = "out of memory for audio";
                return false;
            }
            av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), n);
            sound->pts = audioPts;
            audioPts += n;
            if (!encode(audio, audioStream, sound, error)) return false;
        }
        return true;
    }

    bool pushPlanar(const float* interleaved, int count, std::string& error) {
        if (count <= 0) return true;
        const int channels = settings.channelCount;
        planar.resize(static_cast<size_t>(count) * channels);
        std::vector<void*> planes(static_cast<size_t>(channels));
        for (int c = 0; c < channels; ++c) {
            float* plane = planar.data() + static_cast<size_t>(c) * count;
            planes[static_cast<size_t>(c)] = plane;
            if (interleaved)
                for (int i = 0; i < count; ++i) plane[i] = interleaved[static_cast<size_t>(i) * channels + c];
            else
                std::fill(plane, plane + count, 0.0f);
        }
        if (av_audio_fifo_write(fifo, planes.data(), count) < count) {
            error = "out of memory for audio";
            return false;
        }
        audioWritten += count;
        return encodeAudio(false, error);
    }

    bool silenceUntil(int64_t position, std::string& error) {
        while (audioWritten < position) {
            const int n = static_cast<int>(std::min<int64_t>(position - audioWritten, settings.sampleRate));
            if (!pushPlanar(nullptr, n, error)) return false;
        }
        return true;
    }

    bool place(std::span<const float> samples, long long timestamp, std::string& error) {
        const int channels = settings.channelCount;
        const int64_t count = static_cast<int64_t>(samples.size()) / channels;
        const double rate = settings.sampleRate;
        int64_t start = std::llround(static_cast<double>(timestamp - origin) * rate / 1e9);
        int64_t skip = 0;
        if (start + count <= 0) return true;
        if (start < 0) {
            skip = -start;
            start = 0;
        }
        if (start > audioWritten + static_cast<int64_t>(rate * AUDIO_GAP_SECONDS)) {
            if (!silenceUntil(start, error)) return false;
        } else if (start < audioWritten - static_cast<int64_t>(rate * AUDIO_OVERLAP_SECONDS)) {
            skip += audioWritten - start;
        }
        if (skip >= count) return true;
        return pushPlanar(samples.data() + skip * channels, static_cast<int>(count - skip), error);
    }
};

Mp4Encoder::Mp4Encoder() : _impl(std::make_unique<Impl>()) {}
Mp4Encoder::~Mp4Encoder() = default;

long Mp4Encoder::videoFrames() const { return _impl->frames; }

bool Mp4Encoder::open(const std::string& path, const RecorderSettings& settings, std::string& error) {
    quietLog();
    Impl& d = *_impl;
    d.settings = settings;
    if (settings.width <= 0 || settings.height <= 0 || settings.width > 8192 || settings.height > 8192) {
        error = "unusable video size " + std::to_string(settings.width) + "x" + std::to_string(settings.height);
        return false;
    }
    if (settings.sampleRate < 8000 || settings.sampleRate > 96000 || settings.channelCount < 1 || settings.channelCount > 2) {
        error = "unusable sound format " + std::to_string(settings.sampleRate) + " Hz, " +
                std::to_string(settings.channelCount) + " channels";
        return false;
    }
    const float fps = settings.frameRate > 0 ? settings.frameRate : 30.0f;
    int rc = avformat_alloc_output_context2(&d.output, nullptr, "mp4", path.c_str());
    if (rc < 0 || !d.output) {
        error = "no MP4 writer: " + errorText(rc);
        return false;
    }

    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) {
        error = "this FFmpeg has no libx264";
        return false;
    }
    d.video = avcodec_alloc_context3(h264);
    d.video->width = settings.width + (settings.width & 1);
    d.video->height = settings.height + (settings.height & 1);
    d.video->pix_fmt = AV_PIX_FMT_YUV420P;
    d.video->time_base = VIDEO_TIME_BASE;
    d.video->framerate = av_d2q(fps, 1000);
    d.video->bit_rate = settings.videoBitRate > 0 ? settings.videoBitRate : 5'909'760;
    d.video->gop_size = std::max(1, static_cast<int>(std::lround(std::max(1, settings.keyFrameInterval) * fps)));
    // No reordered (B) frames: frames are stored in the order they are shown, each one lasting
    // until the next one's timestamp. With reordering the encoder's decode times trail the
    // presentation by a few frames of real time; when frames are unevenly spaced (a frame loop
    // that stutters, frames dropped from a full queue) the track then ends at the decode time of
    // a frame well before the newest one, and players cut the picture short.
    d.video->max_b_frames = 0;
    d.video->thread_count = 0;
    d.video->color_range = AVCOL_RANGE_MPEG;
    d.video->colorspace = AVCOL_SPC_BT709;
    d.video->color_primaries = AVCOL_PRI_BT709;
    d.video->color_trc = AVCOL_TRC_IEC61966_2_1;
    av_opt_set(d.video->priv_data, "preset", PRESET, 0);
    if (d.output->oformat->flags & AVFMT_GLOBALHEADER) d.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(d.video, h264, nullptr)) < 0) {
        error = "cannot start the H.264 encoder: " + errorText(rc);
        return false;
    }

    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac) {
        error = "this FFmpeg has no AAC encoder";
        return false;
    }
    d.audio = avcodec_alloc_context3(aac);
    d.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    d.audio->sample_rate = settings.sampleRate;
    av_channel_layout_default(&d.audio->ch_layout, settings.channelCount);
    d.audio->bit_rate = AUDIO_BIT_RATE;
    d.audio->time_base = {1, settings.sampleRate};
    if (d.output->oformat->flags & AVFMT_GLOBALHEADER) d.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(d.audio, aac, nullptr)) < 0) {
        error = "cannot start the AAC encoder: " + errorText(rc);
        return false;
    }

    d.videoStream = avformat_new_stream(d.output, nullptr);
    d.audioStream = avformat_new_stream(d.output, nullptr);
    if (!d.videoStream || !d.audioStream) {
        error = "out of memory";
        return false;
    }
    avcodec_parameters_from_context(d.videoStream->codecpar, d.video);
    avcodec_parameters_from_context(d.audioStream->codecpar, d.audio);
    d.videoStream->time_base = d.video->time_base;
    d.audioStream->time_base = d.audio->time_base;
    d.videoStream->avg_frame_rate = d.video->framerate;

    if ((rc = avio_open(&d.output->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
        error = "cannot create " + path + ": " + errorText(rc);
        return false;
    }
    AVDictionary* options = nullptr;
    // The index goes to the front, so players and galleries can start before reading it all.
    av_dict_set(&options, "movflags", "+faststart", 0);
    rc = avformat_write_header(d.output, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = "cannot write the file header: " + errorText(rc);
        return false;
    }
    d.headerWritten = true;

    d.picture = av_frame_alloc();
    d.picture->format = d.video->pix_fmt;
    d.picture->width = d.video->width;
    d.picture->height = d.video->height;
    d.sound = av_frame_alloc();
    d.packet = av_packet_alloc();
    d.fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, settings.channelCount, settings.sampleRate);
    d.scaler = sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGBA, settings.width, settings.height,
                              AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d.picture || !d.sound || !d.packet || !d.fifo || !d.scaler || av_frame_get_buffer(d.picture, 0) < 0) {
        error = "out of memory";
        return false;
    }
    // Screen pixels are sRGB; HD video is BT.709 with limited range.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(d.scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    return true;
}

bool Mp4Encoder::writeVideo(const uint8_t* rgba, long long timestamp, std::string& error) {
    Impl& d = *_impl;
    if (!d.headerWritten) {
        error = "not open";
        return false;
    }
    if (!d.haveOrigin) {
        d.haveOrigin = true;
        d.origin = timestamp;
        auto early = std::move(d.early);
        d.early.clear();
        for (auto& [samples, at] : early)
            if (!d.place(samples, at, error)) return false;
    }
    if (av_frame_make_writable(d.picture) < 0) {
        error = "out of memory";
        return false;
    }
    const int w = d.settings.width, h = d.settings.height;
    const int stride = w * 4;
    // Rows bottom-up: start at the last row and walk backwards.
    const uint8_t* src[4] = {rgba + static_cast<size_t>(h - 1) * stride, nullptr, nullptr, nullptr};
    const int srcStride[4] = {-stride, 0, 0, 0};
    sws_scale(d.scaler, src, srcStride, 0, h, d.picture->data, d.picture->linesize);
    // Odd sizes: the padding column and row repeat the picture's edge.
    uint8_t* luma = d.picture->data[0];
    const int lumaStride = d.picture->linesize[0];
    if (w & 1)
        for (int y = 0; y < h; ++y) luma[static_cast<size_t>(y) * lumaStride + w] = luma[static_cast<size_t>(y) * lumaStride + w - 1];
    if (h & 1) std::memcpy(luma + static_cast<size_t>(h) * lumaStride, luma + static_cast<size_t>(h - 1) * lumaStride, static_cast<size_t>(d.picture->width));

    const long long since = std::max(0LL, timestamp - d.origin);
    int64_t pts = av_rescale_q(since, AVRational{1, 1'000'000'000}, VIDEO_TIME_BASE);
    if (pts <= d.lastVideoPts) pts = d.lastVideoPts + 1;  // two frames in one tick still get an order
    d.lastVideoPts = pts;
    d.lastVideoTimestamp = timestamp;
    d.picture->pts = pts;
    if (!d.encode(d.video, d.videoStream, d.picture, error)) return false;
    ++d.frames;
    return true;
}

bool Mp4Encoder::writeAudio(std::span<const float> interleaved, long long timestamp, std::string& error) {
    Impl& d = *_impl;
    if (!d.headerWritten) {
        error = "not open";
        return false;
    }
    if (interleaved.size() % static_cast<size_t>(d.settings.channelCount) != 0) {
        error = "a sample buffer that is not whole frames of " + std::to_string(d.settings.channelCount) + " channels";
        return false;
    }
    if (!d.haveOrigin) {
        d.early.emplace_back(std::vector<float>(interleaved.begin(), interleaved.end()), timestamp);
        const auto tooOld = static_cast<long long>(AUDIO_EARLY_SECONDS * 1e9);
        while (!d.early.empty() && timestamp - d.early.front().second > tooOld) d.early.pop_front();
        return true;
    }
    return d.place(interleaved, timestamp, error);
}

bool Mp4Encoder::finish(std::string& error) {
    Impl& d = *_impl;
    if (!d.headerWritten) {
        error = "not open";
        return false;
    }
    if (d.frames == 0) {
        error = "no frames were recorded";
        return false;
    }
    // The sound track runs to the end of the last frame.
    const double frameSeconds = 1.0 / std::max(1.0f, d.settings.frameRate);
    const double end = static_cast<double>(d.lastVideoTimestamp - d.origin) / 1e9 + frameSeconds;
    if (!d.silenceUntil(std::llround(end * d.settings.sampleRate), error)) return false;
    if (!d.encodeAudio(true, error)) return false;
    if (!d.encode(d.video, d.videoStream, nullptr, error)) return false;
    if (!d.encode(d.audio, d.audioStream, nullptr, error)) return false;
    int rc = av_write_trailer(d.output);
    d.headerWritten = false;
    if (rc < 0) {
        error = "cannot finish the file: " + errorText(rc);
        return false;
    }
    if ((rc = avio_closep(&d.output->pb)) < 0) {
        error = "cannot close the file: " + errorText(rc);
        return false;
    }
    return true;
}

}  // namespace services
