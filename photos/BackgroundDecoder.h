#pragma once
// Decodes photo files on worker threads so that restoring a place full of photos does not hold
// up the frames: uids are queued on the main thread, decoded by a few workers (one core is left
// to the frame loop) and handed back on the main thread, one task per picture, through
// engine::MainThread. The workers start on the first job and are stopped and joined when the
// decoder is destroyed; a picture decoded after that is dropped.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/render/Texture.h"

class BackgroundDecoder {
public:
    // decode runs on a worker (nullptr: no readable picture); done runs on the main thread.
    using Decode = std::function<std::shared_ptr<engine::Texture>(const std::string& uid)>;
    using Done = std::function<void(const std::string& uid, std::shared_ptr<engine::Texture> picture)>;

    BackgroundDecoder(Decode decode, Done done, int workers);
    ~BackgroundDecoder();
    BackgroundDecoder(const BackgroundDecoder&) = delete;
    BackgroundDecoder& operator=(const BackgroundDecoder&) = delete;

    // Main thread. Queues uid unless it is waiting already; false when it was.
    bool queue(const std::string& uid);
    // Main thread. Its picture, when it comes, is dropped (the photo was deleted).
    void forget(const std::string& uid);
    // Main thread. Queued or being decoded, and not handed back yet.
    bool isWaiting(const std::string& uid) const { return _waiting.count(uid) > 0; }
    size_t waitingCount() const { return _waiting.size(); }

private:
    void _run();
    void _deliver(const std::string& uid, std::shared_ptr<engine::Texture> picture);

    Decode _decode;
    Done _done;
    int _maxWorkers;
    std::unordered_set<std::string> _waiting;  // main thread only
    std::vector<std::thread> _workers;         // main thread only
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::string> _jobs;  // guarded by _mutex
    bool _stopping = false;         // guarded by _mutex
    // Set to false on destruction, so tasks already posted to the main thread do nothing.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
