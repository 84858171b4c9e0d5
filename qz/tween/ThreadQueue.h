#pragma once
// One named sequence of steps of one target: the head runs, the others wait their turn.
#include <memory>
#include <string>
#include <vector>

#include "qz/tween/TweenStep.h"

namespace QZ::Tween {

namespace Utils {
class ObjectTracker;
}

class ThreadQueue {
public:
    explicit ThreadQueue(std::string pId) : _id(std::move(pId)) {}
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    const std::string& id() const { return _id; }
    // No steps left (or the sequence was removed from its tracker).
    bool isComplete() const { return _cancelled || _tweens.empty(); }

    void queueStep(std::shared_ptr<TweenStep> pDef);

    // Updates the head; a head that completes leaves at once and the next one is updated in the
    // same frame with the whole dt, so several short steps can finish in one frame.
    void update(float dt);

private:
    friend class Utils::ObjectTracker;
    TweenStep* head() const { return _cancelled ? nullptr : _head; }

    // Removal while a callback of this very sequence runs: the walk stops and the owner drops
    // the sequence when its own walk is over.
    void cancel() { _cancelled = true; }
    bool cancelled() const { return _cancelled; }

    std::string _id;
    std::vector<std::shared_ptr<TweenStep>> _tweens;
    TweenStep* _head = nullptr;  // _tweens.front(), kept at hand for the walk
    bool _cancelled = false;
    bool _updating = false;
};

}  // namespace QZ::Tween
