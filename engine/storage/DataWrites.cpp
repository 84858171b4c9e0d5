/*
 * Keeps one listener for the whole process behind a mutex.
 */
#include "engine/storage/DataWrites.h"

#include <memory>
#include <mutex>

namespace engine::DataWrites {
namespace {

std::mutex& guard() {
    static std::mutex m;
    return m;
}

std::shared_ptr<const std::function<void()>>& slot() {
    static std::shared_ptr<const std::function<void()>> listener;
    return listener;
}

}  // namespace

void listen(std::function<void()> listener) {
    std::lock_guard lock(guard());
    slot() = listener ? std::make_shared<const std::function<void()>>(std::move(listener)) : nullptr;
}

void notify() {
    std::shared_ptr<const std::function<void()>> listener;
    {
        std::lock_guard lock(guard());
        listener = slot();
    }
    // Runs unlocked, so the listener may call listen or notify itself; the shared copy keeps it
    // alive if another thread replaces it meanwhile.
    if (listener) (*listener)();
}

}  // namespace engine::DataWrites
