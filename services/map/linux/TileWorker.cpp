#include "services/map/linux/TileWorker.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"

namespace services {

TileWorker::TileWorker() : _thread([this] { loop(); }) {}

TileWorker::~TileWorker() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _thread.join();
}

void TileWorker::run(std::function<void()> job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void TileWorker::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_stopping) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // A job that fails costs its tile, never the worker or the app (an exception leaving
        // the thread would end the process).
        try {
            job();
        } catch (const std::exception& e) {
            engine::Log::error(std::string("A map tile job failed: ") + e.what());
        } catch (...) {
            engine::Log::error("A map tile job failed");
        }
    }
}

}  // namespace services
