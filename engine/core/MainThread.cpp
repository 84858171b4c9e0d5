/*
 * Keeps a mutex-guarded queue of tasks, run in posting order by whichever thread drains it, and
 * the id of the thread that counts as main.
 */
#include "engine/core/MainThread.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;
    std::atomic<std::thread::id> mainId;
};

Queue& queue() {
    static Queue q;
    return q;
}

// Static initialisation runs on the thread that runs main, whichever thread first posts.
[[maybe_unused]] const bool mainThreadTaken = [] {
    queue().mainId = std::this_thread::get_id();
    return true;
}();

}  // namespace

void MainThread::post(std::function<void()> task) {
    std::lock_guard lock(queue().mutex);
    queue().tasks.push_back(std::move(task));
}

void MainThread::drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(queue().mutex);
        // The swap empties the queue and lets the tasks run unlocked, so a task may post without
        // deadlocking on the non-recursive mutex.
        batch.swap(queue().tasks);
    }
    for (auto& task : batch) task();
}

bool MainThread::isMainThread() { return std::this_thread::get_id() == queue().mainId; }

void MainThread::adoptCurrentThread() { queue().mainId = std::this_thread::get_id(); }

}  // namespace engine
