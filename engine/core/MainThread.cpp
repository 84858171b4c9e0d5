#include "engine/core/MainThread.h"

#include <mutex>
#include <vector>

namespace engine {
namespace {

struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;
    std::thread::id mainId = std::this_thread::get_id();
};

Queue& queue() {
    static Queue q;
    return q;
}

}  // namespace

void MainThread::post(std::function<void()> task) {
    std::lock_guard lock(queue().mutex);
    queue().tasks.push_back(std::move(task));
}

void MainThread::drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(queue().mutex);
        batch.swap(queue().tasks);
    }
    for (auto& task : batch) task();
}

bool MainThread::isMainThread() { return std::this_thread::get_id() == queue().mainId; }

void MainThread::adoptCurrentThread() { queue().mainId = std::this_thread::get_id(); }

}  // namespace engine
