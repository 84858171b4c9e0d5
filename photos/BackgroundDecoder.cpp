/*
 * Tracks each uid in two places: _waiting, used on the main thread, says whether a result is still
 * wanted, and _jobs, under _mutex, holds what no worker has taken yet. Workers decode outside the
 * lock, so queueing never waits for a decode. The picture is then posted to the main thread, where
 * _deliver drops it if its uid was forgotten.
 */
#include "photos/BackgroundDecoder.h"

#include <algorithm>

#include "engine/core/MainThread.h"

BackgroundDecoder::BackgroundDecoder(Decode decode, Done done, int workers)
    : _decode(std::move(decode)), _done(std::move(done)), _maxWorkers(std::max(1, workers)) {}

BackgroundDecoder::~BackgroundDecoder() {
    *_alive = false;
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _jobs.clear();
    }
    _wake.notify_all();
    for (auto& worker : _workers) worker.join();
}

bool BackgroundDecoder::queue(const std::string& uid) {
    if (!_waiting.insert(uid).second) return false;
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(uid);
    }
    // With a limit of 3, a second uid queued while the first is pending starts a second thread; a
    // fourth starts none.
    if (static_cast<int>(_workers.size()) < std::min<int>(_maxWorkers, static_cast<int>(_waiting.size())))
        _workers.emplace_back([this] { _run(); });
    _wake.notify_one();
    return true;
}

void BackgroundDecoder::forget(const std::string& uid) {
    if (_waiting.erase(uid) == 0) return;
    std::lock_guard lock(_mutex);
    std::erase(_jobs, uid);
}

void BackgroundDecoder::_run() {
    for (;;) {
        std::string uid;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_stopping) return;
            uid = std::move(_jobs.front());
            _jobs.pop_front();
        }
        auto picture = _decode(uid);
        // Checking _stopping and posting under one lock means nothing is posted once the
        // destructor has set it.
        std::lock_guard lock(_mutex);
        if (_stopping) return;
        engine::MainThread::post([this, alive = _alive, uid, picture = std::move(picture)]() mutable {
            if (*alive) _deliver(uid, std::move(picture));
        });
    }
}

void BackgroundDecoder::_deliver(const std::string& uid, std::shared_ptr<engine::Texture> picture) {
    // Forgotten meanwhile: the photo is gone, its picture with it.
    if (_waiting.erase(uid) == 0) return;
    _done(uid, std::move(picture));
}
