#pragma once
// The tween runner. Its owner calls update once per frame with the time step it chooses; steps
// are filed per target (by identity) into named sequences: steps of one sequence run one after
// another, sequences of one target side by side.
//
// Completion callbacks run inside update and may call anything on the same runner. Trackers and
// sequences they remove are skipped by the walk still in progress; those they create are first
// updated in the next frame; steps queued into the sequence being updated can start in the same
// frame. Removal never writes destinations and never calls back.
#include <memory>
#include <string_view>
#include <vector>

#include "qz/tween/Ease.h"
#include "qz/tween/Info.h"
#include "qz/tween/ObjectTracker.h"
#include "qz/tween/TweenStep.h"
#include "qz/tween/TweenTarget.h"

namespace QZ::Tween {

class Tweener {
public:
    Tweener();
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;
    ~Tweener();

    // Creates a step from pInfo and the destinations and appends it to the target's sequence
    // pInfo.thread (after discarding that sequence when pInfo.overwrite is set). The step is
    // returned for chained settings.
    std::shared_ptr<TweenStep> tween(const Info& pInfo, const std::vector<Prop>& properties);

    void update(float dt);

    // True while the runner has a tracker for the target, including one emptied by stop until
    // the next update.
    bool hasTween(const TweenTarget* pTarget) const;

    // A pure wait of tTime seconds on the runner's own placeholder target; attach the action with
    // onComplete. A new timer discards the pending one: its callback never runs.
    std::shared_ptr<TweenStep> timer(float tTime);

    void stopThread(const TweenTarget* pTarget, std::string_view pThread);
    void stop(const TweenTarget* pTarget);
    void stopTimer();
    void stopAllTweens();

private:
    Utils::ObjectTracker* findTracker(const TweenTarget* pTarget) const;
    void compact();

    std::vector<std::unique_ptr<Utils::ObjectTracker>> _objectTrackers;
    std::unique_ptr<TweenTarget> _empty;
    size_t _removedCount = 0;  // trackers marked during a walk, not yet compacted
    bool _walking = false;
};

}  // namespace QZ::Tween
