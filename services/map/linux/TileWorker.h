#pragma once
// One background thread for the slow part of serving tiles (file and database reads, image
// decoding, cache writes), so the frame loop never waits on them. Jobs run in the order given;
// jobs still queued when the worker goes are dropped. A job that throws is logged and the next
// one runs; jobs that must answer someone catch their own failures and answer anyway.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace services {

class TileWorker {
public:
    TileWorker();
    ~TileWorker();
    TileWorker(const TileWorker&) = delete;
    TileWorker& operator=(const TileWorker&) = delete;

    void run(std::function<void()> job);

private:
    void loop();
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace services
