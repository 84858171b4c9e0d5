// Once every step has started, a frame only walks and writes: no heap allocation at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "Probe.h"
#include "qz/tween/CurveTracker.h"
#include "qz/tween/Tweener.h"

using namespace QZ::Tween;
using tween_test::Probe;

// Runs 150 three-property steps, a cosine curve and a timer, and expects 200 measured frames to
// leave the allocation counter unchanged. The steps last 100 s and the timer 50 s, against about
// 3.4 s simulated, so none of them ends, and fires its callback, inside the measured stretch.
TEST(TweenSteadyState, RunningStepsAndCurvesAllocateNothingPerFrame) {
    Tweener tweener;
    CurveTracker curves;
    std::vector<Probe> probes(50);
    for (Probe& probe : probes) {
        for (int thread = 0; thread < 3; ++thread) {
            Info info(&probe, 100.0f, &Ease::ElasticInOut, thread * 0.01f);
            info.thread = "t" + std::to_string(thread);
            info.complete = [] {};
            tweener.tween(info, {Prop("x", 1.0f), Prop("y", 2.0f), Prop("z", 3.0f)});
        }
    }
    Probe waved;
    curves.start(&waved, 3.0f, 0.5f, CurveTracker::TYPE::COS, {"x", "y"});
    tweener.timer(50.0f)->onComplete([] {});
    for (int frame = 0; frame < 3; ++frame) tweener.update(1.0f / 60.0f);  // every delay over

    const long before = tween_test::allocationCount();
    for (int frame = 0; frame < 200; ++frame) {
        tweener.update(1.0f / 60.0f);
        curves.update(1.0f / 60.0f);
    }
    EXPECT_EQ(tween_test::allocationCount() - before, 0);
    // Guards against a hollow pass: a runner that wrote nothing would allocate nothing too.
    EXPECT_NE(probes.front().x(), 0.0f);
    EXPECT_NE(waved.x(), 0.0f);
}
