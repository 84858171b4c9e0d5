#pragma once
// All sequences of one target, in creation order, names unique.
//
// Sequences removed while this tracker walks them (a completion callback stopping a thread) are
// only marked: the walk skips them and the list is compacted once the walk is over, so the walk
// never reads past a list that shrank. Sequences created during the walk are appended behind it
// and are first updated in the next frame.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qz/tween/ThreadQueue.h"

namespace QZ::Tween {
class TweenTarget;
class Tweener;
}  // namespace QZ::Tween

namespace QZ::Tween::Utils {

class ObjectTracker {
public:
    explicit ObjectTracker(TweenTarget* pTarget) : _target(pTarget) {}
    ObjectTracker(const ObjectTracker&) = delete;
    ObjectTracker& operator=(const ObjectTracker&) = delete;

    TweenTarget* target() const { return _target; }
    // No sequences left.
    bool isComplete() const { return _threads.size() == _removedCount; }

    // Appends to the sequence of that name, created at the end of the list when missing.
    void queueStep(std::shared_ptr<TweenStep> pDef, std::string_view pThread);
    // Drops the sequence of that name without writing anything or calling back.
    void stopThread(std::string_view pThread);
    // Drops every sequence, last first.
    void stopAllThreads();

    // Walks the sequences from the last to the first; empty ones leave.
    void update(float dt);

private:
    friend class QZ::Tween::Tweener;
    size_t findIndex(std::string_view pThread) const;
    void remove(size_t index);
    void compact();

    TweenTarget* _target;
    std::vector<std::unique_ptr<ThreadQueue>> _threads;
    // The head step of each sequence (nullptr once removed), side by side in one array: a frame
    // in which the heads are simply running reads this array and the steps, never the
    // sequence objects, and can ask for the steps' memory well ahead.
    std::vector<TweenStep*> _heads;
    size_t _removedCount = 0;  // marked during a walk, not yet compacted
    bool _walking = false;
    bool _removed = false;  // this tracker was removed from its runner during the runner's walk
};

}  // namespace QZ::Tween::Utils
