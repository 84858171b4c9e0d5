/*
 * Turns committed frames and samples into a video file on a worker thread. Commits copy their data
 * into two queues under one mutex and wake the worker, which opens the encoder, writes what it
 * takes and gives pixel buffers back for later commits. finishWriting closes the intake; the
 * worker then drains both queues, completes the file and posts the callback to the main thread.
 * Destroying the recorder without that call cancels instead, and the file is removed. Either way
 * the destructor joins the worker before it unlocks the file.
 */
#include "services/media/linux/FfmpegMp4Recorder.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"
#include "services/media/linux/Mp4Encoder.h"
#include "services/media/linux/RecordingFiles.h"

namespace services {
namespace {

// The worker lowers its own priority; the threads it starts (x264's, the colour conversion's, the
// encoder's own) inherit it.
void yieldToTheFrameLoop() {
    const int niceness = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    // Given a thread id, Linux changes that thread alone. Nice values end at 19: from 0 the worker
    // goes to 10, from 12 to 19 rather than 22.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()),
                std::min(19, niceness + FfmpegMp4Recorder::ENCODER_NICENESS));
}

}  // namespace

struct FfmpegMp4Recorder::Impl {
    RecorderSettings settings;
    std::string path;
    // Held while the recorder lives: the file is this run's, however long it takes to hand over.
    int lock = -1;
    size_t frameBytes = 0;
    size_t queueFrames = QUEUE_FRAMES;
    FramePolicy policy = FramePolicy::DropOldest;

    // Guards both queues, spare, finishing and cancelled. The atomics below are also read without
    // it; encoder and failed are touched by the worker alone.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable room;  // a frame left the queue (FramePolicy::KeepEvery)
    struct VideoItem {
        std::vector<uint8_t> pixels;
        long long timestamp;
    };
    struct AudioItem {
        std::vector<float> samples;
        long long timestamp;
    };
    std::deque<VideoItem> video;
    std::deque<AudioItem> audio;
    std::vector<std::vector<uint8_t>> spare;
    bool finishing = false;
    bool cancelled = false;
    std::atomic<long> dropped{0};
    std::atomic<bool> accepting{true};
    std::atomic<bool> workerDone{false};

    Mp4Encoder encoder;
    bool failed = false;

    // Main thread only.
    std::shared_ptr<engine::RenderTarget> frame;
    std::unique_ptr<engine::Texture> readBack;
    bool sizeMismatchLogged = false;
    std::thread worker;

    // Prefers a buffer that an encoded or dropped frame gave back, and allocates only when none is
    // spare.
    std::vector<uint8_t> takeBuffer() {
        std::lock_guard lock(mutex);
        if (!spare.empty()) {
            auto buffer = std::move(spare.back());
            spare.pop_back();
            return buffer;
        }
        return std::vector<uint8_t>(frameBytes);
    }

    void enqueue(std::vector<uint8_t> pixels, long long timestamp) {
        {
            std::unique_lock lock(mutex);
            if (policy == FramePolicy::KeepEvery)
                room.wait(lock, [this] { return video.size() < queueFrames || cancelled || !accepting; });
            // With DropOldest and a limit of 6, a seventh frame pushes out the first, whose buffer
            // goes to spare. With KeepEvery the wait above normally leaves room, so this applies
            // only if the wait ended through cancellation or a closed intake.
            if (video.size() >= queueFrames) {
                spare.push_back(std::move(video.front().pixels));
                video.pop_front();
                ++dropped;
            }
            video.push_back({std::move(pixels), timestamp});
        }
        wake.notify_one();
    }

    // Opened by the worker, so the encoder's threads start at its priority; frames that come
    // meanwhile wait in the queue.
    void open() {
        std::string error;
        if (path.empty()) fail("cannot create a temporary file");
        else if (!encoder.open(path, settings, error)) fail(error);
    }

    // Worker thread. The file is lost: nothing more is taken, and the file is removed at the end.
    void fail(const std::string& error) {
        // The worker's loop goes on after this: it keeps emptying the queues without writing, so a
        // KeepEvery commit that is waiting still gets room.
        failed = true;
        accepting = false;
        engine::Log::error("Recording failed: " + error);
    }

    void run() {
        encode();
        // Set after encode has posted the callback or removed the file, so finishing() stays true
        // until then.
        workerDone = true;
    }

    void encode() {
        yieldToTheFrameLoop();
        open();
        std::string error;
        for (;;) {
            std::deque<AudioItem> sound;
            VideoItem picture;
            bool havePicture = false;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return cancelled || finishing || !video.empty() || !audio.empty(); });
                if (cancelled) break;
                // Takes all waiting sound but one picture a round, so sound does not queue behind
                // a backlog of frames. Encoding happens after the lock is released, so commits are
                // not held up by it.
                sound.swap(audio);
                if (!video.empty()) {
                    picture = std::move(video.front());
                    video.pop_front();
                    havePicture = true;
                    room.notify_one();
                }
                // finishing alone does not end the loop, a round that finds both queues empty
                // does: with 3 frames left, three rounds write them and the fourth stops.
                if (!havePicture && sound.empty() && finishing) break;
            }
            if (!failed)
                for (auto& item : sound)
                    if (!encoder.writeAudio(item.samples, item.timestamp, error)) {
                        fail(error);
                        break;
                    }
            if (havePicture) {
                if (!failed && !encoder.writeVideo(picture.pixels.data(), picture.timestamp, error)) fail(error);
                std::lock_guard lock(mutex);
                spare.push_back(std::move(picture.pixels));
            }
        }
        bool cancelledNow;
        {
            std::lock_guard lock(mutex);
            cancelledNow = cancelled;
        }
        if (!cancelledNow && !failed && !encoder.finish(error)) fail(error);
        // finish can fail too, so the file's fate is decided only here. A cancelled or failed
        // recording returns without calling onFinished, and an error while removing the file is
        // ignored.
        if (cancelledNow || failed) {
            std::error_code ec;
            if (!path.empty()) std::filesystem::remove(path, ec);
            return;
        }
        if (const long n = dropped.load(); n > 0)
            engine::Log::info("Recording: " + std::to_string(n) + " frames dropped while the encoder was behind");
        // The file is complete by now. The lambda holds copies because the recorder may be gone
        // when the main thread runs it.
        if (settings.onFinished)
            engine::MainThread::post([callback = settings.onFinished, file = path] { callback(file); });
    }
};

FfmpegMp4Recorder::FfmpegMp4Recorder(const RecorderSettings& settings, size_t queueFrames, FramePolicy policy)
    : _impl(std::make_unique<Impl>()) {
    Impl& d = *_impl;
    d.settings = settings;
    d.queueFrames = std::max<size_t>(1, queueFrames);
    d.policy = policy;
    // Negative sizes become 0 before the cast, which would turn -1 into a huge number. 1920x1080
    // gives 8,294,400 bytes a frame, so six queued frames hold about 50 MB.
    d.frameBytes =
        static_cast<size_t>(std::max(0, settings.width)) * static_cast<size_t>(std::max(0, settings.height)) * 4;
    d.path = RecordingFiles::create(d.lock);
    // Started last: the worker reads the settings, path and limits set above without taking the
    // mutex.
    d.worker = std::thread([&d] { d.run(); });
}

FfmpegMp4Recorder::~FfmpegMp4Recorder() {
    Impl& d = *_impl;
    {
        std::lock_guard lock(d.mutex);
        // After finishWriting the worker is left to drain its queues, so destruction can take as
        // long as the remaining encoding. Otherwise it stops at its next round, leaving queued
        // frames unwritten.
        if (!d.finishing) {
            d.cancelled = true;
            engine::Log::info("Recording discarded: it was never finished");
        }
    }
    d.accepting = false;
    d.wake.notify_all();
    d.room.notify_all();
    // The thread uses Impl by reference and writes or removes the file, so it must end before the
    // unlock below and before Impl is freed.
    if (d.worker.joinable()) d.worker.join();
    RecordingFiles::unlock(d.lock);
}

const std::string& FfmpegMp4Recorder::path() const { return _impl->path; }

long FfmpegMp4Recorder::droppedFrames() const { return _impl->dropped.load(); }

bool FfmpegMp4Recorder::finishing() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->finishing && !_impl->workerDone;
}

std::shared_ptr<engine::RenderTarget> FfmpegMp4Recorder::acquireFrame() {
    Impl& d = *_impl;
    if (!d.frame) {
        d.frame =
            std::make_shared<engine::RenderTarget>(std::max(1, d.settings.width), std::max(1, d.settings.height), 0);
        d.frame->name = "Recording frame";
    }
    return d.frame;
}

void FfmpegMp4Recorder::commitFrame(engine::RenderTarget& frame, long long timestamp) {
    Impl& d = *_impl;
    if (!d.accepting) return;
    if (frame.width() != d.settings.width || frame.height() != d.settings.height) {
        if (!d.sizeMismatchLogged)
            engine::Log::error("Recording: a frame of " + std::to_string(frame.width()) + "x" +
                               std::to_string(frame.height()) + " does not fit the video's " +
                               std::to_string(d.settings.width) + "x" + std::to_string(d.settings.height) +
                               "; skipped");
        d.sizeMismatchLogged = true;
        return;
    }
    if (!d.readBack) d.readBack = std::make_unique<engine::Texture>(d.settings.width, d.settings.height);
    // Read straight into a queue buffer: the read-back texture lends its pixel storage.
    std::vector<uint8_t> buffer = d.takeBuffer();
    buffer.resize(d.frameBytes);
    // The queue buffer becomes the texture's storage for the read, and the second swap takes it
    // back filled, which saves a copy of the whole frame.
    d.readBack->pixels().swap(buffer);
    engine::RenderTarget* previous = engine::RenderTarget::active();
    engine::RenderTarget::active(&frame);
    const bool ok = engine::Graphics::readPixels(*d.readBack, 0, 0, frame.width(), frame.height());
    // Puts the caller's target back, whether or not the read worked.
    engine::RenderTarget::active(previous);
    d.readBack->pixels().swap(buffer);
    // The frame is skipped without counting as dropped, and its buffer is kept for reuse.
    if (!ok) {
        std::lock_guard lock(d.mutex);
        d.spare.push_back(std::move(buffer));
        return;
    }
    d.enqueue(std::move(buffer), timestamp);
}

void FfmpegMp4Recorder::commitFrame(const engine::Texture& frame, long long timestamp) {
    Impl& d = *_impl;
    if (!d.accepting) return;
    // The byte count is checked as well as the size, because the memcpy below reads exactly
    // frameBytes from the texture.
    if (frame.width() != d.settings.width || frame.height() != d.settings.height ||
        frame.pixels().size() != d.frameBytes) {
        if (!d.sizeMismatchLogged)
            engine::Log::error("Recording: a frame of " + std::to_string(frame.width()) + "x" +
                               std::to_string(frame.height()) + " does not fit the video's " +
                               std::to_string(d.settings.width) + "x" + std::to_string(d.settings.height) +
                               "; skipped");
        d.sizeMismatchLogged = true;
        return;
    }
    std::vector<uint8_t> buffer = d.takeBuffer();
    buffer.resize(d.frameBytes);
    std::memcpy(buffer.data(), frame.pixels().data(), d.frameBytes);
    d.enqueue(std::move(buffer), timestamp);
}

void FfmpegMp4Recorder::commitSamples(std::span<const float> samples, long long timestamp) {
    Impl& d = *_impl;
    if (!d.accepting || samples.empty()) return;
    {
        std::lock_guard lock(d.mutex);
        // Checked again under the lock: once finishing is set, the worker may leave as soon as the
        // queues are empty, and samples added after that would not be written.
        if (d.finishing || d.cancelled) return;
        d.audio.push_back({std::vector<float>(samples.begin(), samples.end()), timestamp});
    }
    d.wake.notify_one();
}

void FfmpegMp4Recorder::finishWriting() {
    Impl& d = *_impl;
    d.accepting = false;
    {
        // The worker tests finishing under this mutex, so setting it here cannot slip between its
        // test and its sleep and lose the wake-up. The call returns without waiting for the file.
        std::lock_guard lock(d.mutex);
        d.finishing = true;
    }
    d.wake.notify_all();
}

}  // namespace services
