#include "qz/tween/ThreadQueue.h"

namespace QZ::Tween {

void ThreadQueue::queueStep(std::shared_ptr<TweenStep> pDef) {
    if (!pDef || _cancelled) return;
    _tweens.push_back(std::move(pDef));
    _head = _tweens.front().get();
}

void ThreadQueue::update(float dt) {
    // A callback that updates this sequence again would walk it twice in one frame.
    if (_updating || _cancelled) return;
    _updating = true;
    while (_head) {
        // The step lives on the heap: a callback that appends to this sequence may move the
        // vector's elements, never the step itself.
        TweenStep& head = *_head;
        head.update(dt);
        if (_cancelled || !head.isComplete()) break;
        _tweens.erase(_tweens.begin());
        _head = _tweens.empty() ? nullptr : _tweens.front().get();
    }
    _updating = false;
}

}  // namespace QZ::Tween
