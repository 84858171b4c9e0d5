#include "qz/tween/Tweener.h"

#include <algorithm>

namespace QZ::Tween {

namespace {

// The target of timers: publishes nothing, so a timer step only waits and calls back.
class TimerTarget final : public TweenTarget {
public:
    const PropertyTable& tweenProperties() const override {
        static const PropertyTable none;
        return none;
    }
    std::string tweenTargetName() const override { return "Tweener timer"; }
};

}  // namespace

Tweener::Tweener() : _empty(std::make_unique<TimerTarget>()) {}

Tweener::~Tweener() = default;

Utils::ObjectTracker* Tweener::findTracker(const TweenTarget* pTarget) const {
    for (size_t i = _objectTrackers.size(); i-- > 0;) {
        Utils::ObjectTracker* tracker = _objectTrackers[i].get();
        if (!tracker->_removed && tracker->target() == pTarget) return tracker;
    }
    return nullptr;
}

std::shared_ptr<TweenStep> Tweener::tween(const Info& pInfo, const std::vector<Prop>& properties) {
    auto step = std::make_shared<TweenStep>(pInfo.target, pInfo.duration, pInfo.ease, pInfo.delay, pInfo.postDelay,
                                            pInfo.complete, properties);
    Utils::ObjectTracker* tracker = findTracker(pInfo.target);
    if (tracker) {
        if (pInfo.overwrite) tracker->stopThread(pInfo.thread);
    } else {
        _objectTrackers.push_back(std::make_unique<Utils::ObjectTracker>(pInfo.target));
        tracker = _objectTrackers.back().get();
    }
    tracker->queueStep(step, pInfo.thread);
    return step;
}

void Tweener::compact() {
    if (_removedCount == 0) return;
    std::erase_if(_objectTrackers,
                  [](const std::unique_ptr<Utils::ObjectTracker>& tracker) { return tracker->_removed; });
    _removedCount = 0;
}

void Tweener::update(float dt) {
    if (_walking) return;  // called again from one of its own callbacks
    _walking = true;
    // Only the trackers that exist now, newest first; trackers created by callbacks are behind
    // the walk. Removed ones are only marked until the walk is over.
    for (size_t i = _objectTrackers.size(); i-- > 0;) {
        Utils::ObjectTracker& tracker = *_objectTrackers[i];
        if (tracker._removed) continue;
        tracker.update(dt);
        if (!tracker._removed && tracker.isComplete()) {
            tracker._removed = true;
            ++_removedCount;
        }
    }
    _walking = false;
    compact();
}

bool Tweener::hasTween(const TweenTarget* pTarget) const { return findTracker(pTarget) != nullptr; }

std::shared_ptr<TweenStep> Tweener::timer(float tTime) {
    // One destination that names no property: the step has nothing to write.
    return tween(Info(_empty.get(), tTime, &Ease::Linear, 0.0f), {Prop("", 0.0f)});
}

void Tweener::stopThread(const TweenTarget* pTarget, std::string_view pThread) {
    if (Utils::ObjectTracker* tracker = findTracker(pTarget)) tracker->stopThread(pThread);
}

void Tweener::stop(const TweenTarget* pTarget) {
    if (Utils::ObjectTracker* tracker = findTracker(pTarget)) tracker->stopAllThreads();
}

void Tweener::stopTimer() { stop(_empty.get()); }

void Tweener::stopAllTweens() {
    if (!_walking) {
        while (!_objectTrackers.empty()) _objectTrackers.pop_back();
        return;
    }
    for (size_t i = _objectTrackers.size(); i-- > 0;) {
        Utils::ObjectTracker& tracker = *_objectTrackers[i];
        if (tracker._removed) continue;
        // The tracker being walked stops its own walk through its cancelled sequences.
        tracker.stopAllThreads();
        tracker._removed = true;
        ++_removedCount;
    }
}

}  // namespace QZ::Tween
