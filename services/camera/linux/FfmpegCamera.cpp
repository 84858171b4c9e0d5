/*
 * Runs a camera feed on a worker thread and brings its pictures to the main thread. The worker
 * decodes and paces, swaps each picture into a single shared slot and posts one task; that task
 * calls takeFrame(), which swaps the pixels into the texture and serves the preview callback and
 * waiting photos. Previews and photos both start the worker through ensureWorker(), and it is
 * stopped once neither needs it. A generation number, raised at each start and stop, makes tasks
 * left over from an earlier worker do nothing.
 */
#include "services/camera/linux/FfmpegCamera.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "services/camera/linux/FeedDecoder.h"

namespace services {

using Clock = std::chrono::steady_clock;

// Held jointly by the camera, its worker and the queued tasks, so a task that runs after the
// camera is gone still finds it. The mutex guards stop, latest, hasNew and taskPending; the two
// atomics are read without it, and generation, like deliver, belongs to the main thread.
struct FfmpegCamera::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    DecodedFrame latest;
    bool hasNew = false;
    bool taskPending = false;
    // Steady clock ticks of the last sign of life, which isLive() compares with the present.
    std::atomic<Clock::rep> lastAlive{0};
    std::atomic<bool> ended{false};
    // Main thread only: hands the newest picture to the camera while it lives.
    std::function<void()> deliver;
    int generation = 0;
};

namespace {

class FeedWorker {
public:
    // The heartbeat is a quarter of the stall time, at most 0.25 s: a stall time of 2 s gives 0.25
    // s, one of 0.4 s gives 0.1 s. A held still image thus renews its sign of life well before it
    // would count as stalled.
    FeedWorker(std::shared_ptr<FfmpegCamera::Shared> shared, CameraSource source, int generation, double stallSeconds)
        : _s(std::move(shared)),
          _source(std::move(source)),
          _generation(generation),
          _heartbeat(std::chrono::duration_cast<Clock::duration>(
              std::chrono::duration<double>(std::min(0.25, stallSeconds / 4)))),
          _name(std::string(toString(_source.facing)) + " camera") {}

    // Opens and plays until stopped. Only a device is tried again; other sources end the worker at
    // their first failure. The failing flag keeps a device that stays away from logging the same
    // error every two seconds.
    void run() {
        const bool device = _source.kind == CameraSource::Kind::Device;
        bool failing = false;
        while (!stopped()) {
            std::string error;
            if (!_decoder.open(
                    _source, [this] { return stopped(); }, error)) {
                if (stopped()) break;
                if (!failing)
                    engine::Log::error(_name + ": cannot open " + _source.describe() + ": " + error +
                                       (device ? "; trying again every 2 s" : ""));
                failing = true;
                if (!device) break;
                waitFor(std::chrono::seconds(2));
                continue;
            }
            if (failing) engine::Log::info(_name + ": " + _source.describe() + " delivers pictures again");
            failing = false;
            const bool ok = play(error);
            _decoder.close();
            if (stopped() || ok) break;
            engine::Log::error(_name + ": " + _source.describe() + " stopped: " + error +
                               (device ? "; trying again every 2 s" : ""));
            if (!device) break;
            // Set although the failure came while playing, so that the next successful open logs
            // the return and failed ones in between stay silent.
            failing = true;
            waitFor(std::chrono::seconds(2));
        }
        // The thread stays joinable after it finishes, so this flag is how the main thread learns
        // that no more pictures will come.
        _s->ended = true;
    }

private:
    // Takes the mutex, so it must not be called with the mutex held. The decoder also uses it as
    // its interrupt test.
    bool stopped() {
        std::lock_guard lock(_s->mutex);
        return _s->stop;
    }

    template <class Duration> void waitFor(Duration d) { waitUntil(Clock::now() + d); }
    void waitUntil(Clock::time_point t) {
        std::unique_lock lock(_s->mutex);
        // The condition is tested before sleeping too, so a stop that was signalled before the
        // wait began is not missed.
        _s->wake.wait_until(lock, t, [this] { return _s->stop; });
    }

    // Plays the open source until it is stopped (true) or fails (false, with the reason).
    bool play(std::string& error) {
        const bool paced = _source.kind != CameraSource::Kind::Device;  // a device paces itself
        const double nominal = _decoder.frameDuration();
        long total = 0, thisPass = 0;
        double previous = -1;
        // Pictures are due on a running schedule, not a fixed time after the last one, so decoding
        // time does not add up: with a step of 0.04 s and 0.01 s spent decoding, the wait is 0.03
        // s.
        Clock::time_point due = Clock::now();
        DecodedFrame frame;
        while (!stopped()) {
            switch (_decoder.next(frame, error)) {
                case FeedDecoder::Result::Frame: {
                    if (paced && total > 0) {
                        double step = nominal;
                        // The gap between timestamps is used only if it runs forward and stays
                        // under a second. A missing timestamp, a jump or the first picture after a
                        // rewind falls back to the nominal duration.
                        if (previous >= 0 && frame.seconds > previous && frame.seconds - previous < 1.0)
                            step = frame.seconds - previous;
                        due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(step));
                        // After a hiccup the feed goes on from now rather than racing to catch up.
                        if (due < Clock::now() - std::chrono::milliseconds(500)) due = Clock::now();
                        waitUntil(due);
                        if (stopped()) return true;
                    }
                    previous = frame.seconds;
                    ++total;
                    ++thisPass;
                    publish(frame);
                    break;
                }
                case FeedDecoder::Result::EndOfStream:
                    if (_source.kind == CameraSource::Kind::Device) {
                        error = "the device ended its stream";
                        return false;
                    }
                    // The total runs across passes, so it is 1 here only if the whole first pass
                    // held a single picture: a still image, which needs no further decoding.
                    if (total == 1) {
                        holdStill();
                        return true;
                    }
                    // Without this, a source that yields nothing would be rewound forever without
                    // a pause.
                    if (thisPass == 0) {
                        error = "it holds no pictures that can be decoded";
                        return false;
                    }
                    // A source that cannot seek is opened afresh, which closes the old one first.
                    if (!_decoder.rewind() && !_decoder.open(
                                                  _source, [this] { return stopped(); }, error))
                        return false;
                    thisPass = 0;
                    previous = -1;
                    break;
                case FeedDecoder::Result::Error:
                    // An interrupted read also arrives as an error; after a stop it is the
                    // expected way out, not a failure to log.
                    if (stopped()) return true;
                    return false;
            }
        }
        return true;
    }

    // A still image: the one picture stays, and the feed keeps counting as live.
    void holdStill() {
        while (!stopped()) {
            _s->lastAlive = Clock::now().time_since_epoch().count();
            waitFor(_heartbeat);
        }
    }

    void publish(DecodedFrame& frame) {
        bool post = false;
        {
            std::lock_guard lock(_s->mutex);
            // Swapping avoids copying a whole picture under the lock. The worker gets back the
            // slot's old buffer, which may be empty, and convert() sizes it again.
            std::swap(_s->latest.pixels, frame.pixels);
            _s->latest.width = frame.width;
            _s->latest.height = frame.height;
            _s->latest.seconds = frame.seconds;
            _s->hasNew = true;
            // At most one task waits at a time. If the main thread is slow, newer pictures replace
            // the one in the slot instead of piling up.
            post = !_s->taskPending;
            _s->taskPending = true;
        }
        _s->lastAlive = Clock::now().time_since_epoch().count();
        if (!post) return;
        engine::MainThread::post([s = _s, generation = _generation] {
            if (s->deliver && s->generation == generation) s->deliver();
        });
    }

    std::shared_ptr<FfmpegCamera::Shared> _s;
    CameraSource _source;
    int _generation;
    Clock::duration _heartbeat;
    std::string _name;
    FeedDecoder _decoder;
};

}  // namespace

FfmpegCamera::FfmpegCamera(CameraSource source, double stallSeconds)
    : _source(std::move(source)), _stallSeconds(stallSeconds), _shared(std::make_shared<Shared>()) {
    _shared->deliver = [this] { takeFrame(); };
}

FfmpegCamera::~FfmpegCamera() {
    stopWorker();
    // Tasks still queued find this empty and leave the destroyed camera alone. This holds because
    // they run on the same thread as the destructor.
    _shared->deliver = nullptr;
}

void FfmpegCamera::ensureWorker() {
    if (_worker.joinable() && _shared->ended) stopWorker();  // a failed source gets a new attempt
    if (_worker.joinable()) return;
    if (!isAvailable()) return;
    {
        std::lock_guard lock(_shared->mutex);
        _shared->stop = false;
        _shared->hasNew = false;
        // A task dropped for its old generation does not clear this flag; left set, it would keep
        // the new worker from posting.
        _shared->taskPending = false;
    }
    _shared->ended = false;
    _shared->lastAlive = 0;
    // The first start gives 1, stopping makes it 2 and the next start 3, so tasks from the first
    // worker match neither.
    const int generation = ++_shared->generation;
    _framesSinceStart = 0;
    // FeedWorker holds a decoder that cannot be copied or moved, so the thread's function carries
    // it by shared pointer.
    _worker = std::thread(
        [worker = std::make_shared<FeedWorker>(_shared, _source, generation, _stallSeconds)] { worker->run(); });
}

// Blocks the main thread until the worker has noticed the stop, be it waiting, decoding or held in
// an FFmpeg read. The texture keeps its last picture, but the zeroed count marks it as belonging
// to no running feed.
void FfmpegCamera::stopWorker() {
    if (!_worker.joinable()) return;
    {
        std::lock_guard lock(_shared->mutex);
        _shared->stop = true;
    }
    _shared->wake.notify_all();
    _worker.join();
    ++_shared->generation;  // pictures still queued for the main thread are dropped
    _framesSinceStart = 0;
}

void FfmpegCamera::startPreview(TextureCallback onPreview) {
    _previewCallback = std::move(onPreview);
    if (!isAvailable()) {
        engine::Log::error(std::string(toString(facing())) + " camera: none configured; no preview");
        return;
    }
    // Read before ensureWorker(), which may start a thread and clear ended, and so make a new feed
    // look like an old one.
    const bool running = _worker.joinable() && !_shared->ended;
    _previewRequested = true;
    ensureWorker();
    // takeFrame() calls back only for a worker's first picture. A feed past that point would stay
    // silent, so the current texture is posted instead.
    if (running && _framesSinceStart > 0 && _previewCallback)
        engine::MainThread::post(
            [s = _shared, generation = _shared->generation, texture = _texture, callback = _previewCallback] {
                if (s->deliver && s->generation == generation) callback(texture);
            });
}

void FfmpegCamera::stopPreview() {
    _previewRequested = false;
    _previewCallback = nullptr;
    // Photos still waiting keep the worker running; serveCaptures() stops it after the last of
    // them.
    if (_pendingCaptures.empty()) stopWorker();
}

bool FfmpegCamera::isLive() const {
    if (!_worker.joinable() || _framesSinceStart == 0 || _shared->ended) return false;
    const auto last = Clock::time_point(Clock::duration(_shared->lastAlive.load()));
    // With a stall time of 2 s, a sign of life 1.5 s old still counts as live and one 2.5 s old
    // does not.
    return Clock::now() - last < std::chrono::duration<double>(_stallSeconds);
}

void FfmpegCamera::capturePhoto(TextureCallback onPhoto) {
    if (!isAvailable()) {
        engine::Log::error(std::string(toString(facing())) + " camera: none configured; no photo taken");
        return;
    }
    if (!onPhoto) return;
    _pendingCaptures.push_back(std::move(onPhoto));
    const bool running = _worker.joinable() && !_shared->ended;
    ensureWorker();
    // A picture is already there (a still image may never send another one): the shot is now.
    if (running && _framesSinceStart > 0)
        engine::MainThread::post([s = _shared, generation = _shared->generation, this] {
            // The camera is touched only after deliver is found set, since the destructor clears
            // it.
            if (s->deliver && s->generation == generation) serveCaptures();
        });
}

void FfmpegCamera::takeFrame() {
    DecodedFrame frame;
    {
        std::lock_guard lock(_shared->mutex);
        // Cleared under the same lock that takes the picture, so one published right afterwards
        // posts a new task.
        _shared->taskPending = false;
        if (!_shared->hasNew) return;
        std::swap(frame.pixels, _shared->latest.pixels);
        frame.width = _shared->latest.width;
        frame.height = _shared->latest.height;
        _shared->hasNew = false;
    }
    if (!_texture) {
        _texture = std::make_shared<engine::Texture>(frame.width, frame.height, engine::TextureFormat::RGBA32);
        _texture->name = std::string(toString(facing())) + " camera";
    } else if (_texture->width() != frame.width || _texture->height() != frame.height) {
        // The same texture object is resized, so holders of previewTexture() keep seeing the feed.
        _texture->reinitialize(frame.width, frame.height);
    }
    _texture->pixels().swap(frame.pixels);
    _texture->apply();
    {
        // The old pixels go back to the worker to decode into, unless a newer picture took the slot.
        std::lock_guard lock(_shared->mutex);
        if (_shared->latest.pixels.empty()) _shared->latest.pixels.swap(frame.pixels);
    }
    ++_frameCount;
    ++_framesSinceStart;
    if (_framesSinceStart == 1 && _previewRequested && _previewCallback) {
        // The callback may stop or restart the preview and so replace the member; the copy keeps
        // the running function alive.
        auto callback = _previewCallback;
        callback(_texture);
    }
    serveCaptures();
}

void FfmpegCamera::serveCaptures() {
    if (_pendingCaptures.empty() || !_texture) return;
    // Taken out before the loop because a callback may call capturePhoto(), which adds to the
    // list; such a request waits for its own turn.
    auto captures = std::move(_pendingCaptures);
    _pendingCaptures.clear();
    for (auto& callback : captures) {
        auto photo =
            std::make_shared<engine::Texture>(_texture->width(), _texture->height(), engine::TextureFormat::RGBA32);
        // Each photo gets its own pixels, as the preview texture changes with the next picture.
        photo->pixels() = _texture->pixels();
        photo->name = std::string(toString(facing())) + " camera photo";
        photo->apply();
        callback(photo);
    }
    // Ends a worker that ran only for photos, unless a callback has just asked for another or
    // started the preview.
    if (!_previewRequested && _pendingCaptures.empty()) stopWorker();
}

}  // namespace services
