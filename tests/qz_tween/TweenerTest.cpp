// The runner: sequences, overwrite, timers, removal, timing at frame boundaries, and callbacks
// that change the runner while it walks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Probe.h"
#include "qz/tween/Tweener.h"

using namespace QZ::Tween;
using tween_test::Probe;

namespace {

// Drives a Tweener by hand with chosen frame lengths and checks the values that reach the Probe
// targets, how often they are written and when callbacks run. Steps are filed by target address
// and thread name: one with overwrite set discards what that sequence holds, one without it queues
// behind. Time moves only through update(), and a step ending in a frame hands the whole frame
// length to the step queued behind it. This helper builds the usual linear step without delay, and
// the probe given to it has to stay alive while update() can still reach it.
Info on(Probe& target, float duration, bool overwrite = true, std::string thread = "") {
    Info info(&target, duration, &Ease::Linear, 0.0f);
    info.overwrite = overwrite;
    info.thread = std::move(thread);
    return info;
}

}  // namespace

TEST(Tweener, InterpolatesWithTheEaseAndEndsExactlyThenCallsBackOnce) {
    Tweener tweener;
    Probe probe;
    probe.x(1.0f);
    int calls = 0;
    Info info(&probe, 1.0f, &Ease::InOut, 0.0f);
    info.complete = [&] { ++calls; };
    tweener.tween(info, {Prop("x", 5.0f), Prop("y", -2.0f)});

    tweener.update(0.3f);
    // The ease takes elapsed time, start value, change and duration, so x going from 1 to 5 passes
    // a change of 4, not the destination.
    EXPECT_FLOAT_EQ(probe.x(), Ease::InOut(0.3f, 1.0f, 4.0f, 1.0f));
    EXPECT_FLOAT_EQ(probe.y(), Ease::InOut(0.3f, 0.0f, -2.0f, 1.0f));
    tweener.update(0.3f);
    EXPECT_FLOAT_EQ(probe.x(), Ease::InOut(0.6f, 1.0f, 4.0f, 1.0f));
    EXPECT_EQ(calls, 0);

    tweener.update(0.5f);  // overshoots: the exact destination, not the curve past its end
    EXPECT_EQ(probe.x(), 5.0f);
    EXPECT_EQ(probe.y(), -2.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(tweener.hasTween(&probe));

    // An unchanged write count shows that the finished step is gone. Checking the value alone
    // would miss a step that keeps writing its destination.
    const int writes = probe.writes;
    tweener.update(1.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(probe.writes, writes);
}

TEST(Tweener, UnknownNamesAreSkippedAndTheOthersAnimate) {
    Tweener tweener;
    Probe probe;
    bool done = false;
    Info info(&probe, 1.0f, &Ease::Linear, 0.0f);
    info.complete = [&] { done = true; };
    // Exact and case-sensitive: "X" is not "x".
    tweener.tween(info, {Prop("X", 9.0f), Prop("nope", 9.0f), Prop("z", 4.0f)});
    // The two names that match nothing must neither end the step nor hold up its callback: z still
    // gets half of 4 here and the step completes on time.
    tweener.update(0.5f);
    EXPECT_FLOAT_EQ(probe.z(), 2.0f);
    EXPECT_EQ(probe.x(), 0.0f);
    tweener.update(0.5f);
    EXPECT_EQ(probe.z(), 4.0f);
    EXPECT_TRUE(done);
    EXPECT_EQ(probe.writes, 2);  // only z, twice
}

TEST(Tweener, StepsWithManyPropertiesWriteThemInOrder) {
    Tweener tweener;
    Probe probe;
    // Five destinations, one of them naming x a second time: the later one is written last.
    tweener.tween(on(probe, 1.0f),
                  {Prop("x", 1.0f), Prop("y", 2.0f), Prop("z", 3.0f), Prop("nope", 9.0f), Prop("x", 4.0f)});
    tweener.update(0.5f);
    // Both x entries start from 0: the first would give 0.5 and the second 2.0, so reading 2.0
    // proves that the later one was written last.
    EXPECT_FLOAT_EQ(probe.x(), 2.0f);
    EXPECT_FLOAT_EQ(probe.y(), 1.0f);
    EXPECT_FLOAT_EQ(probe.z(), 1.5f);
    tweener.update(0.5f);
    EXPECT_EQ(probe.x(), 4.0f);
    EXPECT_EQ(probe.y(), 2.0f);
    EXPECT_EQ(probe.z(), 3.0f);
    // Four of the five destinations match a property, and two frames write each of them once: 4 *
    // 2 = 8. The unknown name adds nothing.
    EXPECT_EQ(probe.writes, 8);
}

TEST(Tweener, QueuedStepsRunBackToBackFromWhereThePreviousEnded) {
    Tweener tweener;
    Probe probe;
    std::vector<std::string> order;
    Info first = on(probe, 1.0f);
    first.complete = [&] { order.push_back("first"); };
    tweener.tween(first, {Prop("x", 10.0f)});
    // Overwrite has to be off here, otherwise this step would discard the first one instead of
    // waiting behind it.
    Info second = on(probe, 1.0f, false);
    second.complete = [&] { order.push_back("second"); };
    tweener.tween(second, {Prop("x", 20.0f)});

    tweener.update(0.5f);
    EXPECT_FLOAT_EQ(probe.x(), 5.0f);
    EXPECT_TRUE(order.empty());
    // The first ends at 10 and the second starts in the same frame with the whole 0.5 s, from 10
    // (not from the 0 that x held when the second step was created).
    tweener.update(0.5f);
    EXPECT_EQ(order, std::vector<std::string>{"first"});
    // 10 + (20 - 10) * 0.5 = 15. A start value taken when the step was created would give 0 + 20 *
    // 0.5 = 10.
    EXPECT_FLOAT_EQ(probe.x(), 15.0f);
    tweener.update(0.5f);
    EXPECT_EQ(probe.x(), 20.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST(Tweener, AFrameStepLongerThanTheRestFinishesTheStepAndGivesTheNextTheWholeStep) {
    Tweener tweener;
    Probe probe;
    tweener.tween(on(probe, 0.2f), {Prop("x", 1.0f)});
    tweener.tween(on(probe, 1.0f, false), {Prop("x", 3.0f)});
    tweener.tween(on(probe, 0.1f, false), {Prop("y", 7.0f)});

    // The first step ends x at 1, then the second moves it by (3 - 1) * 0.5 to 2.0. Handing over
    // only the remaining 0.3 s would give 1.6.
    tweener.update(0.5f);
    // The second step received all 0.5 s, not the 0.3 s left over by the first.
    EXPECT_FLOAT_EQ(probe.x(), 2.0f);
    EXPECT_EQ(probe.y(), 0.0f);

    // Several short steps finish in one frame.
    Probe other;
    tweener.tween(on(other, 0.1f), {Prop("x", 1.0f)});
    tweener.tween(on(other, 0.1f, false), {Prop("x", 2.0f)});
    tweener.tween(on(other, 0.1f, false), {Prop("y", 3.0f)});
    // The three steps add up to 0.3 s, yet 0.25 s finishes them all, because each one receives the
    // full 0.25 s rather than what its predecessor left over.
    tweener.update(0.25f);
    EXPECT_EQ(other.x(), 2.0f);
    EXPECT_EQ(other.y(), 3.0f);
    EXPECT_FALSE(tweener.hasTween(&other));
}

TEST(Tweener, OverwriteCancelsTheRunningStepInPlaceWithoutItsCallback) {
    Tweener tweener;
    Probe probe;
    bool cancelledCalled = false;
    Info first = on(probe, 1.0f);
    first.complete = [&] { cancelledCalled = true; };
    tweener.tween(first, {Prop("x", 10.0f)});
    Info queued = on(probe, 1.0f, false);
    queued.complete = [&] { cancelledCalled = true; };
    tweener.tween(queued, {Prop("y", 10.0f)});
    tweener.update(0.4f);
    ASSERT_FLOAT_EQ(probe.x(), 4.0f);

    bool replacementCalled = false;
    Info replacement = on(probe, 1.0f);
    replacement.complete = [&] { replacementCalled = true; };
    tweener.tween(replacement, {Prop("z", 1.0f)});
    EXPECT_FLOAT_EQ(probe.x(), 4.0f);  // the cancelled step keeps its intermediate value

    // Long enough to expose a survivor: the cancelled steps had 0.6 s and 1 s left, so both would
    // have finished and set the flag within these 2 s.
    tweener.update(2.0f);
    EXPECT_FLOAT_EQ(probe.x(), 4.0f);
    EXPECT_EQ(probe.y(), 0.0f);  // the step queued behind it went too
    EXPECT_EQ(probe.z(), 1.0f);
    EXPECT_FALSE(cancelledCalled);
    EXPECT_TRUE(replacementCalled);
}

TEST(Tweener, ThreadsOfOneTargetRunSideBySideAndStopSeparately) {
    Tweener tweener;
    Probe probe;
    tweener.tween(on(probe, 1.0f, true, "move"), {Prop("x", 10.0f)});
    tweener.tween(on(probe, 2.0f, true, "fade"), {Prop("y", 10.0f)});
    tweener.tween(on(probe, 1.0f, true, ""), {Prop("z", 10.0f)});
    tweener.update(0.5f);
    EXPECT_FLOAT_EQ(probe.x(), 5.0f);
    EXPECT_FLOAT_EQ(probe.y(), 2.5f);
    EXPECT_FLOAT_EQ(probe.z(), 5.0f);

    tweener.stopThread(&probe, "move");
    // A name that was never used must leave the target's other sequences running, which the checks
    // on y and z confirm.
    tweener.stopThread(&probe, "no such thread");
    tweener.update(0.5f);
    EXPECT_FLOAT_EQ(probe.x(), 5.0f);
    EXPECT_FLOAT_EQ(probe.y(), 5.0f);
    EXPECT_EQ(probe.z(), 10.0f);

    // Overwrite only discards the sequence of its own name.
    tweener.tween(on(probe, 1.0f, true, "move"), {Prop("x", 0.0f)});
    tweener.update(0.5f);
    // The new step starts from the 5 where the stopped one left x, so half way to 0 is 2.5. The y
    // step is untouched and stands at 1.5 s of its 2 s, hence 7.5.
    EXPECT_FLOAT_EQ(probe.x(), 2.5f);
    EXPECT_FLOAT_EQ(probe.y(), 7.5f);
}

TEST(Tweener, TargetsAreToldApartByIdentity) {
    Tweener tweener;
    Probe a, b;  // equal in every value
    tweener.tween(on(a, 1.0f), {Prop("x", 1.0f)});
    tweener.tween(on(b, 1.0f), {Prop("x", 1.0f)});  // overwrite does not reach a's sequence
    // The stop comes before the first update, so b is never written, while the step on a has to
    // run to its end.
    tweener.stop(&b);
    tweener.update(1.0f);
    EXPECT_EQ(a.x(), 1.0f);
    EXPECT_EQ(b.x(), 0.0f);
}

TEST(Tweener, ANewTimerDiscardsThePendingOne) {
    Tweener tweener;
    std::vector<std::string> fired;
    tweener.timer(0.3f)->onComplete([&] { fired.push_back("0.3"); });
    tweener.timer(0.1f)->onComplete([&] { fired.push_back("0.1"); });
    tweener.update(0.05f);
    EXPECT_TRUE(fired.empty());
    tweener.update(0.06f);
    EXPECT_EQ(fired, std::vector<std::string>{"0.1"});
    // Runs well past 0.3 s, so the first timer would show up in the list if the second had only
    // been placed beside it.
    tweener.update(1.0f);
    EXPECT_EQ(fired, std::vector<std::string>{"0.1"});
}

TEST(Tweener, StopTimerLeavesRealTweensRunning) {
    Tweener tweener;
    Probe probe;
    bool timerFired = false, tweenDone = false;
    tweener.timer(0.2f)->onComplete([&] { timerFired = true; });
    Info info = on(probe, 0.5f);
    info.complete = [&] { tweenDone = true; };
    tweener.tween(info, {Prop("x", 1.0f)});

    tweener.stopTimer();
    // This frame already passes the 0.2 s of the timer, so the flag would be set by now if
    // stopTimer() had left it pending.
    tweener.update(0.25f);
    tweener.update(0.25f);
    EXPECT_FALSE(timerFired);
    EXPECT_TRUE(tweenDone);
    EXPECT_EQ(probe.x(), 1.0f);
}

TEST(Tweener, AZeroLengthStepWritesNothingButKeepsItsTiming) {
    Tweener tweener;
    Probe probe;
    probe.x(3.0f);
    // Clears the count after the setup, so that the later checks see only writes made by the
    // runner.
    probe.writes = 0;
    int calls = 0;
    Info info = on(probe, 0.0f);
    info.delay = 0.2f;
    info.complete = [&] { ++calls; };
    tweener.tween(info, {Prop("x", 9.0f)});
    tweener.update(0.1f);
    EXPECT_EQ(calls, 0);  // still waiting for its delay
    tweener.update(0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(probe.x(), 3.0f);
    EXPECT_EQ(probe.writes, 0);

    // With a zero time step the callback runs at once and the step leaves on the next positive one.
    Info still = on(probe, 0.0f);
    still.complete = [&] { ++calls; };
    tweener.tween(still, {Prop("x", 9.0f)});
    tweener.update(0.0f);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(tweener.hasTween(&probe));
    // The step is still filed but has already called back, so a second zero frame must not call
    // again. Only a positive time step removes it.
    tweener.update(0.0f);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(tweener.hasTween(&probe));
    tweener.update(0.01f);
    EXPECT_FALSE(tweener.hasTween(&probe));
    EXPECT_EQ(probe.writes, 0);
}

TEST(Tweener, DelayAndPostDelayFrameTheInterpolation) {
    Tweener tweener;
    Probe probe;
    probe.x(1.0f);
    bool done = false;
    Info info = on(probe, 1.0f);
    info.delay = 0.5f;
    info.postDelay = 0.3f;
    info.complete = [&] { done = true; };
    tweener.tween(info, {Prop("x", 2.0f)});

    tweener.update(0.3f);
    EXPECT_EQ(probe.x(), 1.0f);
    probe.x(3.0f);         // changed while the step waits: the step starts from this value
    tweener.update(0.4f);  // the delay runs out; this frame interpolates with its whole 0.4 s
    // The start value is read when the delay ends, not when the step is created: 3 + (2 - 3) * 0.4
    // = 2.6. Starting from the earlier 1 would give 1.4.
    EXPECT_FLOAT_EQ(probe.x(), 3.0f + (2.0f - 3.0f) * 0.4f);
    tweener.update(0.5f);
    tweener.update(0.15f);  // reaches the end; these 0.15 s already count against the post-delay
    EXPECT_EQ(probe.x(), 2.0f);
    EXPECT_FALSE(done);
    // The post-delay has now used 0.15 + 0.1 = 0.25 s of its 0.3 s, so the callback waits and the
    // step stays filed. The next 0.1 s takes it past the end.
    tweener.update(0.1f);
    EXPECT_FALSE(done);
    EXPECT_TRUE(tweener.hasTween(&probe));
    tweener.update(0.1f);
    EXPECT_TRUE(done);
    EXPECT_FALSE(tweener.hasTween(&probe));
}

TEST(Tweener, ChainedSettingsReplaceTheInfoValues) {
    Tweener tweener;
    Probe probe;
    bool done = false;
    // The step is already filed when tween() returns it, and the chained calls change it before
    // the first update.
    tweener.tween(on(probe, 1.0f), {Prop("x", 1.0f)})->delay(0.5f).ease(&Ease::In).postDelay(0.6f).onComplete([&] {
        done = true;
    });
    // Uses up the 0.5 s delay exactly, and the same frame then animates with its full 0.5 s.
    tweener.update(0.5f);
    EXPECT_FLOAT_EQ(probe.x(), Ease::In(0.5f, 0.0f, 1.0f, 1.0f));
    tweener.update(0.5f);
    EXPECT_EQ(probe.x(), 1.0f);
    EXPECT_FALSE(done);
    // The frame that reached the destination already counted 0.5 s towards the 0.6 s post-delay,
    // so 0.2 s more is enough.
    tweener.update(0.2f);
    EXPECT_TRUE(done);
}

TEST(Tweener, HasTweenStaysTrueForAStoppedTargetUntilTheNextUpdate) {
    Tweener tweener;
    Probe probe, other;
    EXPECT_FALSE(tweener.hasTween(&probe));
    tweener.tween(on(probe, 1.0f, true, "a"), {Prop("x", 1.0f)});
    tweener.tween(on(probe, 1.0f, true, "b"), {Prop("y", 1.0f)});
    tweener.tween(on(other, 1.0f), {Prop("x", 1.0f)});
    EXPECT_TRUE(tweener.hasTween(&probe));

    tweener.stop(&probe);
    // stop() ends the animation at once but leaves the entry in place until an update drops it, so
    // a true result here does not mean that the target will still move.
    EXPECT_TRUE(tweener.hasTween(&probe));
    tweener.update(0.1f);
    EXPECT_FALSE(tweener.hasTween(&probe));
    EXPECT_EQ(probe.writes, 0);
    EXPECT_TRUE(tweener.hasTween(&other));

    // Unlike stop(), this empties the runner immediately, so hasTween() turns false without an
    // update in between.
    tweener.stopAllTweens();
    EXPECT_FALSE(tweener.hasTween(&other));
    tweener.stop(&other);  // nothing left to stop
    tweener.update(1.0f);
    // Holds only the 0.1 from the single frame before the stop. The later 1 s frame must not move
    // it.
    EXPECT_FLOAT_EQ(other.x(), 0.1f);
}

TEST(Tweener, AStepWithoutATargetStillTimesAndCallsBack) {
    Tweener tweener;
    bool done = false;
    Info info(nullptr, 0.5f, nullptr, 0.0f);  // no target, no ease
    info.complete = [&] { done = true; };
    // With no target there is no property to look up and no value to ease, so the step serves as a
    // plain 0.5 s wait before its callback.
    tweener.tween(info, {Prop("x", 1.0f)});
    tweener.update(0.25f);
    EXPECT_FALSE(done);
    tweener.update(0.25f);
    EXPECT_TRUE(done);
}

TEST(Tweener, ACallbackQueueingIntoItsOwnSequenceStartsThatStepInTheSameFrame) {
    Tweener tweener;
    Probe probe;
    Info first = on(probe, 0.5f);
    // Queued without overwrite, the new step joins the sequence being walked and is picked up as
    // its next step in the same frame.
    first.complete = [&] { tweener.tween(on(probe, 1.0f, false), {Prop("x", 3.0f)}); };
    tweener.tween(first, {Prop("x", 1.0f)});
    tweener.update(0.6f);
    // Started from 1 with the whole 0.6 s.
    EXPECT_FLOAT_EQ(probe.x(), 1.0f + 2.0f * 0.6f);
}

TEST(Tweener, TrackersAndThreadsCreatedByACallbackStartInTheNextFrame) {
    Tweener tweener;
    Probe first, late, sameTarget;
    Info info = on(first, 0.1f);
    info.complete = [&] {
        tweener.tween(on(late, 1.0f), {Prop("x", 1.0f)});
        // A new thread name on the target being walked counts as new just like a new target:
        // neither takes part in the frame that created it.
        tweener.tween(on(first, 1.0f, true, "other thread"), {Prop("y", 1.0f)});
    };
    tweener.tween(info, {Prop("x", 1.0f)});
    tweener.update(0.5f);
    EXPECT_EQ(late.writes, 0);
    EXPECT_EQ(first.y(), 0.0f);
    EXPECT_TRUE(tweener.hasTween(&late));
    // First frame for both new steps. A value of 0.5 rather than 1.0 shows that the creating frame
    // gave them no time.
    tweener.update(0.5f);
    EXPECT_FLOAT_EQ(late.x(), 0.5f);
    EXPECT_FLOAT_EQ(first.y(), 0.5f);
}

TEST(Tweener, ACallbackMayStopTrackersAndThreadsTheWalkHasOrHasNotReached) {
    // Trackers are walked newest first: `early` (created first) is reached after `finisher`,
    // `late` (created last) before it.
    Tweener tweener;
    Probe early, finisher, late;
    bool earlyDone = false, lateDone = false;
    Info e = on(early, 1.0f);
    e.complete = [&] { earlyDone = true; };
    tweener.tween(e, {Prop("x", 1.0f)});
    tweener.tween(on(early, 1.0f, true, "second"), {Prop("y", 1.0f)});
    Info f = on(finisher, 0.1f);
    f.complete = [&] {
        tweener.stop(&early);
        tweener.stop(&late);
        tweener.stopThread(&finisher, "side");
    };
    tweener.tween(f, {Prop("x", 1.0f)});
    tweener.tween(on(finisher, 1.0f, true, "side"), {Prop("y", 1.0f)});
    Info l = on(late, 0.5f);
    l.complete = [&] { lateDone = true; };
    tweener.tween(l, {Prop("x", 1.0f)});

    // The walk goes late, finisher, early. The first is written with 0.2 / 0.5 = 0.4, then the
    // callback stops both neighbours, so the last is never touched.
    tweener.update(0.2f);
    EXPECT_EQ(early.writes, 0);       // stopped before the walk reached it
    EXPECT_FLOAT_EQ(late.x(), 0.4f);  // already written this frame, then stopped
    EXPECT_EQ(finisher.x(), 1.0f);
    // The test leaves open whether the side thread moved before the callback stopped it. It
    // records the value and only requires that it no longer changes.
    const float sideValue = finisher.y();
    tweener.update(1.0f);
    EXPECT_EQ(early.writes, 0);
    EXPECT_FLOAT_EQ(late.x(), 0.4f);
    EXPECT_EQ(finisher.y(), sideValue);
    EXPECT_FALSE(earlyDone);
    EXPECT_FALSE(lateDone);
    EXPECT_FALSE(tweener.hasTween(&early));
    EXPECT_FALSE(tweener.hasTween(&late));
    EXPECT_FALSE(tweener.hasTween(&finisher));
}

TEST(Tweener, ACallbackMayStopEverythingIncludingItsOwnSequence) {
    Tweener tweener;
    Probe a, b, c, fresh;
    tweener.tween(on(a, 1.0f), {Prop("x", 1.0f)});
    Info stopper = on(b, 0.1f);
    stopper.complete = [&] {
        tweener.stopAllTweens();
        // Even in the middle of a walk, both targets must be reported as gone straight after the
        // stop, including the one whose callback is running.
        EXPECT_FALSE(tweener.hasTween(&a));
        EXPECT_FALSE(tweener.hasTween(&b));
        tweener.tween(on(fresh, 1.0f), {Prop("x", 1.0f)});
        // Overwrite is off, but the old sequence was just cleared, so this step begins a new one
        // instead of waiting behind the discarded y step.
        tweener.tween(on(b, 1.0f, false), {Prop("z", 1.0f)});
    };
    tweener.tween(stopper, {Prop("x", 1.0f)});
    tweener.tween(on(b, 1.0f, false), {Prop("y", 1.0f)});  // queued behind the stopper
    tweener.tween(on(c, 1.0f), {Prop("x", 1.0f)});

    tweener.update(0.5f);
    EXPECT_EQ(a.writes, 0);
    EXPECT_EQ(b.y(), 0.0f);        // the step behind the stopper never started
    EXPECT_FLOAT_EQ(c.x(), 0.5f);  // walked before the stop
    EXPECT_EQ(fresh.writes, 0);
    EXPECT_TRUE(tweener.hasTween(&fresh));
    EXPECT_TRUE(tweener.hasTween(&b));  // the new step filed after the stop
    tweener.update(0.5f);
    EXPECT_FLOAT_EQ(fresh.x(), 0.5f);
    // One frame's worth of progress: had the step started in the frame that filed it, z would have
    // reached 1.0 by now.
    EXPECT_FLOAT_EQ(b.z(), 0.5f);
    EXPECT_EQ(b.y(), 0.0f);
    EXPECT_FLOAT_EQ(c.x(), 0.5f);
}

TEST(Tweener, ACallbackThatOverwritesItsOwnSequenceStartsTheNewStepNextFrame) {
    Tweener tweener;
    Probe probe;
    Info first = on(probe, 0.1f);
    // With overwrite on, the callback discards the very sequence it runs in, including the y step
    // behind it. The replacement therefore waits a frame, unlike a step queued without overwrite.
    first.complete = [&] { tweener.tween(on(probe, 1.0f), {Prop("x", 5.0f)}); };
    tweener.tween(first, {Prop("x", 1.0f)});
    tweener.tween(on(probe, 1.0f, false), {Prop("y", 1.0f)});  // discarded by the overwrite
    tweener.update(0.5f);
    EXPECT_EQ(probe.x(), 1.0f);
    EXPECT_EQ(probe.y(), 0.0f);
    tweener.update(0.5f);
    // Starts from the 1 that the first step left behind: 1 + (5 - 1) * 0.5 = 3.
    EXPECT_FLOAT_EQ(probe.x(), 3.0f);
    EXPECT_EQ(probe.y(), 0.0f);
}

TEST(Tweener, ACallbackCallingUpdateAgainDoesNotAdvanceTwice) {
    Tweener tweener;
    Probe probe, other;
    tweener.tween(on(other, 1.0f), {Prop("x", 1.0f)});
    Info info = on(probe, 0.1f);
    info.complete = [&] { tweener.update(0.5f); };
    tweener.tween(info, {Prop("x", 1.0f)});
    tweener.update(0.2f);
    // The callback runs before the walk reaches this older target. If the nested call advanced
    // anything, x would end at 0.5 + 0.2 = 0.7 instead of 0.2.
    EXPECT_FLOAT_EQ(other.x(), 0.2f);
}
