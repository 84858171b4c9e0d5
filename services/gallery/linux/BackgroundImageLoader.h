#pragma once
// Reads and decodes pictures on a thread of its own, one at a time in the order asked for, and
// hands each result to the main thread's task queue: a picture of sixty thousand pixels a side
// takes many seconds to shrink while it decodes, and the frame loop goes on meanwhile. The loader
// waits for the picture in hand when it goes (every read ends: only regular files are read);
// pictures not begun are dropped, and answers still queued are not delivered.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/render/Texture.h"

namespace services {

class BackgroundImageLoader {
public:
    using Decode = std::function<std::shared_ptr<engine::Texture>()>;      // on the loader's thread
    using Finish = std::function<void(std::shared_ptr<engine::Texture>)>;  // on the main thread

    BackgroundImageLoader() = default;
    ~BackgroundImageLoader();
    BackgroundImageLoader(const BackgroundImageLoader&) = delete;
    BackgroundImageLoader& operator=(const BackgroundImageLoader&) = delete;

    void load(Decode decode, Finish finish);

private:
    struct Job {
        Decode decode;
        Finish finish;
    };
    void run();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _stop = false;
    std::thread _worker;
    std::shared_ptr<std::atomic<bool>> _alive = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace services
