/*
 * Queues jobs under a mutex for one worker thread, started by the first load, which decodes
 * outside the lock and posts each result to the main thread.
 */
#include "services/gallery/linux/BackgroundImageLoader.h"

#include "engine/core/MainThread.h"

namespace services {

BackgroundImageLoader::~BackgroundImageLoader() {
    *_alive = false;
    {
        std::lock_guard lock(_mutex);
        // Set under the lock, so the worker cannot miss it between testing the condition and going
        // to sleep.
        _stop = true;
        _jobs.clear();
    }
    _wake.notify_all();
    if (_worker.joinable()) _worker.join();
}

void BackgroundImageLoader::load(Decode decode, Finish finish) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back({std::move(decode), std::move(finish)});
    }
    _wake.notify_one();
    if (!_worker.joinable()) _worker = std::thread([this] { run(); });
}

void BackgroundImageLoader::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
            if (_stop) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        auto texture = job.decode ? job.decode() : nullptr;
        // The task holds the flag, not the loader, so it can run after the loader is gone and then
        // skips finish.
        engine::MainThread::post([alive = _alive, finish = std::move(job.finish), texture = std::move(texture)] {
            if (*alive && finish) finish(texture);
        });
    }
}

}  // namespace services
