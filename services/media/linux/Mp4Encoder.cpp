#include "services/media/linux/Mp4Encoder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
}

#include "services/media/linux/FrameConverter.h"

namespace services {
namespace {

constexpr AVRational VIDEO_TIME_BASE{1, 90000};
// Audio further than this from where its timestamp puts it is moved there (silence or a cut);
// closer than that it is taken as jitter of the capture and played on without a seam.
constexpr double AUDIO_GAP_SECONDS = 0.1;
constexpr double AUDIO_OVERLAP_SECONDS = 0.5;
// Audio that arrives before the first frame waits for it, up to this much.
constexpr double AUDIO_EARLY_SECONDS = 2.0;
// Converted pictures in flight: one being converted, one waiting, one with the H.264 encoder.
constexpr int PICTURES = 3;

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
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    AVAudioFifo* fifo = nullptr;
    FrameConverter converter;
    int conversionThreads = 0;

    // From here on the encoding thread's own, once open has started it.
    std::atomic<long> frames{0};
    bool haveOrigin = false;
    long long origin = 0;
    int64_t lastVideoPts = -1;
    long long lastVideoTimestamp = 0;
    int64_t audioWritten = 0;  // sample frames placed on the sound track (fifo included)
    int64_t audioPts = 0;      // sample frames sent to the encoder
    std::deque<std::pair<std::vector<float>, long long>> early;
    std::vector<float> planar;

    // The pipeline: the caller's thread converts pictures (spread over the converter's threads)
    // while this thread encodes the one before, writes the sound and the file. Work goes over in
    // the order it came, so sound and pictures keep their order.
    struct Job {
        AVFrame* picture = nullptr;  // a video frame, or else
        std::vector<float> samples;  // a sound buffer, or else
        bool finish = false;         // the end of the recording
        long long timestamp = 0;
    };
    std::thread encoding;
    std::mutex mutex;
    std::condition_variable queued;    // work for the encoding thread, or stop
    std::condition_variable returned;  // a picture came back, a failure, or the file is finished
    std::deque<Job> jobs;
    std::vector<AVFrame*> pictures;  // free for the next conversion
    bool stop = false;
    bool failed = false;
    bool done = false;
    std::string failure;

    ~Impl() {
        if (encoding.joinable()) {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            queued.notify_all();
            encoding.join();
        }
        for (Job& job : jobs) av_frame_free(&job.picture);
        for (AVFrame*& picture : pictures) av_frame_free(&picture);
        if (fifo) av_audio_fifo_free(fifo);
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
                packet->duration =
                    static_cast<int64_t>(std::llround(VIDEO_TIME_BASE.den / std::max(1.0f, settings.frameRate)));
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

    // The sample frame where the newest picture ends. Sound is never encoded beyond it: a
    // microphone that runs ahead of the recording's clock (a stepped run drawing its frames
    // slower than real time) would otherwise make the video last longer than what was recorded.
    int64_t pictureEnd() const {
        if (frames == 0) return 0;
        const double frameSeconds = 1.0 / std::max(1.0f, settings.frameRate);
        return std::llround((static_cast<double>(lastVideoTimestamp - origin) / 1e9 + frameSeconds) *
                            settings.sampleRate);
    }

    // Whole encoder frames from the fifo up to the end of the pictures; with flush, the rest up to
    // there as a short last frame, and what lies beyond is dropped.
    bool encodeAudio(bool flush, std::string& error) {
        const int frameSize = audio->frame_size > 0 ? audio->frame_size : 1024;
        const int64_t end = pictureEnd();
        while ((av_audio_fifo_size(fifo) >= frameSize && audioPts + frameSize <= end) ||
               (flush && av_audio_fifo_size(fifo) > 0 && audioPts < end)) {
            const int n = static_cast<int>(std::min<int64_t>({frameSize, av_audio_fifo_size(fifo), end - audioPts}));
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
        if (flush) av_audio_fifo_reset(fifo);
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
            else std::fill(plane, plane + count, 0.0f);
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

    bool openContainer(const std::string& path, std::string& error) {
        const int rc = avformat_alloc_output_context2(&output, nullptr, "mp4", path.c_str());
        if (rc < 0 || !output) {
            error = "no MP4 writer: " + errorText(rc);
            return false;
        }
        return true;
    }

    bool openVideo(std::string& error) {
        if (settings.width <= 0 || settings.height <= 0 || settings.width > 8192 || settings.height > 8192) {
            error = "unusable video size " + std::to_string(settings.width) + "x" + std::to_string(settings.height);
            return false;
        }
        const float fps = settings.frameRate > 0 ? settings.frameRate : 30.0f;
        const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
        if (!h264) {
            error = "this FFmpeg has no libx264";
            return false;
        }
        video = avcodec_alloc_context3(h264);
        if (!video) {
            error = "out of memory";
            return false;
        }
        video->width = settings.width + (settings.width & 1);
        video->height = settings.height + (settings.height & 1);
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->time_base = VIDEO_TIME_BASE;
        video->framerate = av_d2q(fps, 1000);
        video->bit_rate = settings.videoBitRate > 0 ? settings.videoBitRate : 5'909'760;
        video->gop_size = std::max(1, static_cast<int>(std::lround(std::max(1, settings.keyFrameInterval) * fps)));
        // No reordered (B) frames: frames are stored in the order they are shown, each one lasting
        // until the next one's timestamp. With reordering the encoder's decode times trail the
        // presentation by a few frames of real time; when frames are unevenly spaced (a frame loop
        // that stutters, frames dropped from a full queue) the track then ends at the decode time of
        // a frame well before the newest one, and players cut the picture short.
        video->max_b_frames = 0;
        video->thread_count = videoThreads();
        video->color_range = AVCOL_RANGE_MPEG;
        video->colorspace = AVCOL_SPC_BT709;
        video->color_primaries = AVCOL_PRI_BT709;
        video->color_trc = AVCOL_TRC_IEC61966_2_1;
        av_opt_set(video->priv_data, "preset", PRESET, 0);
        if (output->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int rc = avcodec_open2(video, h264, nullptr);
        if (rc < 0) {
            error = "cannot start the H.264 encoder: " + errorText(rc);
            return false;
        }
        videoStream = avformat_new_stream(output, nullptr);
        if (!videoStream) {
            error = "out of memory";
            return false;
        }
        avcodec_parameters_from_context(videoStream->codecpar, video);
        videoStream->time_base = video->time_base;
        videoStream->avg_frame_rate = video->framerate;

        if (!converter.open(settings.width, settings.height, conversionThreads, error)) return false;
        for (int i = 0; i < PICTURES; ++i) {
            AVFrame* picture = av_frame_alloc();
            if (!picture) {
                error = "out of memory";
                return false;
            }
            pictures.push_back(picture);
            picture->format = video->pix_fmt;
            picture->width = video->width;
            picture->height = video->height;
            if (av_frame_get_buffer(picture, 0) < 0) {
                error = "out of memory";
                return false;
            }
        }
        return true;
    }

    bool openAudio(std::string& error) {
        if (settings.sampleRate < 8000 || settings.sampleRate > 96000 || settings.channelCount < 1 ||
            settings.channelCount > 2) {
            error = "unusable sound format " + std::to_string(settings.sampleRate) + " Hz, " +
                    std::to_string(settings.channelCount) + " channels";
            return false;
        }
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac) {
            error = "this FFmpeg has no AAC encoder";
            return false;
        }
        audio = avcodec_alloc_context3(aac);
        if (!audio) {
            error = "out of memory";
            return false;
        }
        audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio->sample_rate = settings.sampleRate;
        av_channel_layout_default(&audio->ch_layout, settings.channelCount);
        audio->bit_rate = AUDIO_BIT_RATE;
        audio->time_base = {1, settings.sampleRate};
        if (output->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int rc = avcodec_open2(audio, aac, nullptr);
        if (rc < 0) {
            error = "cannot start the AAC encoder: " + errorText(rc);
            return false;
        }
        audioStream = avformat_new_stream(output, nullptr);
        sound = av_frame_alloc();
        fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, settings.channelCount, settings.sampleRate);
        if (!audioStream || !sound || !fifo) {
            error = "out of memory";
            return false;
        }
        avcodec_parameters_from_context(audioStream->codecpar, audio);
        audioStream->time_base = audio->time_base;
        return true;
    }

    bool startFile(const std::string& path, std::string& error) {
        packet = av_packet_alloc();
        if (!packet) {
            error = "out of memory";
            return false;
        }
        int rc = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0) {
            error = "cannot create " + path + ": " + errorText(rc);
            return false;
        }
        AVDictionary* options = nullptr;
        // The index goes to the front, so players and galleries can start before reading it all.
        av_dict_set(&options, "movflags", "+faststart", 0);
        rc = avformat_write_header(output, &options);
        av_dict_free(&options);
        if (rc < 0) {
            error = "cannot write the file header: " + errorText(rc);
            return false;
        }
        return true;
    }

    // Encoding thread: a converted picture at its timestamp.
    bool encodePicture(AVFrame* picture, long long timestamp, std::string& error) {
        if (!haveOrigin) {
            haveOrigin = true;
            origin = timestamp;
            auto waiting = std::move(early);
            early.clear();
            for (auto& [samples, at] : waiting)
                if (!place(samples, at, error)) return false;
        }
        const long long since = std::max(0LL, timestamp - origin);
        int64_t pts = av_rescale_q(since, AVRational{1, 1'000'000'000}, VIDEO_TIME_BASE);
        if (pts <= lastVideoPts) pts = lastVideoPts + 1;  // two frames in one tick still get an order
        lastVideoPts = pts;
        lastVideoTimestamp = timestamp;
        picture->pts = pts;
        if (!encode(video, videoStream, picture, error)) return false;
        ++frames;
        return true;
    }

    // Encoding thread: a sound buffer; before the first picture it waits for it.
    bool encodeSound(std::vector<float>&& samples, long long timestamp, std::string& error) {
        if (!haveOrigin) {
            early.emplace_back(std::move(samples), timestamp);
            const auto tooOld = static_cast<long long>(AUDIO_EARLY_SECONDS * 1e9);
            while (!early.empty() && timestamp - early.front().second > tooOld) early.pop_front();
            return true;
        }
        return place(samples, timestamp, error);
    }

    // Encoding thread: flushes both encoders and writes the index.
    bool finishFile(std::string& error) {
        if (frames == 0) {
            error = "no frames were recorded";
            return false;
        }
        // The sound track runs to the end of the last frame, and no further.
        if (!silenceUntil(pictureEnd(), error)) return false;
        if (!encodeAudio(true, error)) return false;
        if (!encode(video, videoStream, nullptr, error)) return false;
        if (!encode(audio, audioStream, nullptr, error)) return false;
        int rc = av_write_trailer(output);
        if (rc < 0) {
            error = "cannot finish the file: " + errorText(rc);
            return false;
        }
        if ((rc = avio_closep(&output->pb)) < 0) {
            error = "cannot close the file: " + errorText(rc);
            return false;
        }
        return true;
    }

    void runEncoding() {
        for (;;) {
            Job job;
            bool skip;
            {
                std::unique_lock lock(mutex);
                queued.wait(lock, [this] { return stop || !jobs.empty(); });
                if (stop) return;
                job = std::move(jobs.front());
                jobs.pop_front();
                skip = failed;  // after a failure the file is lost: the rest is only handed back
            }
            std::string error;
            bool ok = true;
            if (!skip) {
                if (job.finish) ok = finishFile(error);
                else if (job.picture) ok = encodePicture(job.picture, job.timestamp, error);
                else ok = encodeSound(std::move(job.samples), job.timestamp, error);
            }
            {
                std::lock_guard lock(mutex);
                if (job.picture) pictures.push_back(job.picture);
                if (!ok && !failed) {
                    failed = true;
                    failure = error;
                }
                if (job.finish) done = true;
            }
            returned.notify_all();
            if (job.finish) return;
        }
    }

    void submit(Job job) {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        queued.notify_one();
    }
};

int Mp4Encoder::videoThreads() { return std::max(1, av_cpu_count()); }

Mp4Encoder::Mp4Encoder(int conversionThreads) : _impl(std::make_unique<Impl>()) {
    _impl->conversionThreads = std::max(0, conversionThreads);
}
Mp4Encoder::~Mp4Encoder() = default;

long Mp4Encoder::videoFrames() const { return _impl->frames.load(); }

bool Mp4Encoder::open(const std::string& path, const RecorderSettings& settings, std::string& error) {
    quietLog();
    Impl& d = *_impl;
    if (d.output) {
        error = "already open";
        return false;
    }
    d.settings = settings;
    // The container comes first: it tells the encoders whether their headers go into it.
    if (!d.openContainer(path, error) || !d.openVideo(error) || !d.openAudio(error) || !d.startFile(path, error))
        return false;
    d.encoding = std::thread([&d] { d.runEncoding(); });
    return true;
}

bool Mp4Encoder::writeVideo(const uint8_t* rgba, long long timestamp, std::string& error) {
    Impl& d = *_impl;
    if (!d.encoding.joinable()) {
        error = "not open";
        return false;
    }
    AVFrame* picture = nullptr;
    {
        // Waits while every picture is queued or with the encoder: the caller's frame queue,
        // not this one, is where frames are dropped.
        std::unique_lock lock(d.mutex);
        d.returned.wait(lock, [&d] { return d.failed || d.done || !d.pictures.empty(); });
        if (d.failed || d.done) {
            error = d.failed ? d.failure : "not open";
            return false;
        }
        picture = d.pictures.back();
        d.pictures.pop_back();
    }
    if (av_frame_make_writable(picture) < 0 || !d.converter.convert(rgba, *picture)) {
        {
            std::lock_guard lock(d.mutex);
            d.pictures.push_back(picture);
        }
        error = "out of memory";
        return false;
    }
    Impl::Job job;
    job.picture = picture;
    job.timestamp = timestamp;
    d.submit(std::move(job));
    return true;
}

bool Mp4Encoder::writeAudio(std::span<const float> interleaved, long long timestamp, std::string& error) {
    Impl& d = *_impl;
    if (!d.encoding.joinable()) {
        error = "not open";
        return false;
    }
    if (interleaved.size() % static_cast<size_t>(d.settings.channelCount) != 0) {
        error = "a sample buffer that is not whole frames of " + std::to_string(d.settings.channelCount) + " channels";
        return false;
    }
    {
        std::lock_guard lock(d.mutex);
        if (d.failed || d.done) {
            error = d.failed ? d.failure : "not open";
            return false;
        }
    }
    Impl::Job job;
    job.samples.assign(interleaved.begin(), interleaved.end());
    job.timestamp = timestamp;
    d.submit(std::move(job));
    return true;
}

bool Mp4Encoder::finish(std::string& error) {
    Impl& d = *_impl;
    if (!d.encoding.joinable()) {
        error = "not open";
        return false;
    }
    Impl::Job job;
    job.finish = true;
    d.submit(std::move(job));
    d.encoding.join();  // the encoding thread ends with the file
    if (d.failed) {
        error = d.failure;
        return false;
    }
    return true;
}

}  // namespace services
