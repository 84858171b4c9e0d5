#include "qz/tween/ObjectTracker.h"

#include <algorithm>

namespace QZ::Tween::Utils {

namespace {

// How many sequences ahead of the one being updated the walk asks for a head step's memory.
constexpr size_t PREFETCH_DISTANCE = 8;

}  // namespace

size_t ObjectTracker::findIndex(std::string_view pThread) const {
    for (size_t i = 0; i < _threads.size(); ++i)
        if (!_threads[i]->cancelled() && _threads[i]->id() == pThread) return i;
    return _threads.size();
}

void ObjectTracker::queueStep(std::shared_ptr<TweenStep> pDef, std::string_view pThread) {
    if (!pDef) return;  // an empty sequence would never run out and keep the target tracked
    size_t index = findIndex(pThread);
    if (index == _threads.size()) {
        _threads.push_back(std::make_unique<ThreadQueue>(std::string(pThread)));
        _heads.push_back(nullptr);
    }
    _threads[index]->queueStep(std::move(pDef));
    _heads[index] = _threads[index]->head();
}

void ObjectTracker::remove(size_t index) {
    if (_walking) {
        if (!_threads[index]->cancelled()) {
            _threads[index]->cancel();
            _heads[index] = nullptr;
            ++_removedCount;
        }
    } else {
        _threads.erase(_threads.begin() + static_cast<std::ptrdiff_t>(index));
        _heads.erase(_heads.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void ObjectTracker::stopThread(std::string_view pThread) {
    const size_t index = findIndex(pThread);
    if (index < _threads.size()) remove(index);
}

void ObjectTracker::stopAllThreads() {
    for (size_t i = _threads.size(); i-- > 0;) remove(i);
}

void ObjectTracker::compact() {
    if (_removedCount == 0) return;
    std::erase_if(_threads, [](const std::unique_ptr<ThreadQueue>& thread) { return thread->cancelled(); });
    _heads.resize(_threads.size());
    for (size_t i = 0; i < _threads.size(); ++i) _heads[i] = _threads[i]->head();
    _removedCount = 0;
}

void ObjectTracker::update(float dt) {
    if (_walking) return;
    _walking = true;
    // Only the sequences that exist now; anything appended by a callback waits for the next frame.
    for (size_t i = _threads.size(); i-- > 0;) {
        if (i >= PREFETCH_DISTANCE) {
            if (const TweenStep* ahead = _heads[i - PREFETCH_DISTANCE]) ahead->prefetch();
        }
        TweenStep* head = _heads[i];
        if (!head) continue;  // removed during this walk
        if (head->updateRunning(dt)) continue;
        // Starting, finishing, waiting: the sequence handles it (and may move on to its next step).
        ThreadQueue& thread = *_threads[i];
        thread.update(dt);
        if (thread.cancelled()) continue;  // a callback removed it; already counted
        if (thread.isComplete()) {
            thread.cancel();
            ++_removedCount;
        }
        _heads[i] = thread.head();
    }
    _walking = false;
    compact();
}

}  // namespace QZ::Tween::Utils
