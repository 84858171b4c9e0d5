// The frame order: creation, first activation before the first update, update and late update,
// routine resumption points, and destruction at the end of the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FrameRoutine.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "support/Frames.h"

using namespace engine;
using testing_support::runFrame;
using testing_support::runFrames;

namespace {

// Components write a word into this shared journal from each lifecycle callback, and the tests
// compare the whole list with the order they expect. Each test that uses it clears it first,
// because it outlives a single test. Objects are created between frames, runFrame then drives
// activation, updates, routines and destruction, and the journal or a local counter shows what
// ran. Tests of routines define small components whose coroutines write to locals passed by
// reference, so those locals must outlive the routine's last resumption.
std::vector<std::string> journal;

// The tag is read when a callback runs, so renaming a recorder after addComponent changes the
// later entries but not the one from onCreate.
class Recorder : public Component {
public:
    std::string tag = "r";

protected:
    void onCreate() override { journal.push_back(tag + ".create"); }
    void onStart() override { journal.push_back(tag + ".start"); }
    void update() override { journal.push_back(tag + ".update"); }
    void lateUpdate() override { journal.push_back(tag + ".late"); }
    void onDestroy() override { journal.push_back(tag + ".destroy"); }
};

// Logs its own update and late update around a routine, so the journal shows where in the frame
// each wait resumes.
class RoutineOwner : public Component {
public:
    // Runs in three pieces, split at the two waits. Both waits end within one frame when the
    // routine is started between frames.
    FrameRoutine steps() {
        journal.push_back("routine.begin");
        co_await nextFrame();
        journal.push_back("routine.nextFrame");
        co_await endOfFrame();
        journal.push_back("routine.endOfFrame");
    }

protected:
    void update() override { journal.push_back("owner.update"); }
    void lateUpdate() override { journal.push_back("owner.late"); }
};

}  // namespace

TEST(Lifecycle, StartsOnceBeforeTheFirstUpdateAndOnlyWhenActive) {
    journal.clear();
    SceneObject* parent = SceneObject::create("parent");
    SceneObject* child = SceneObject::create("child", parent);
    // The recorder sits on the child while the parent is switched off, so this also checks that
    // being inactive passes down the tree.
    parent->setActive(false);
    child->addComponent<Recorder>()->tag = "c";
    // onCreate ran at once, before tag was set
    ASSERT_EQ(journal, std::vector<std::string>{"r.create"});
    journal.clear();

    runFrames(2);
    EXPECT_TRUE(journal.empty()) << "an inactive subtree is neither started nor updated";

    // Two frames show that start comes once, ahead of the first update, and that the second frame
    // goes straight to update.
    parent->setActive(true);
    runFrames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"c.start", "c.update", "c.late", "c.update", "c.late"}));
}

TEST(Lifecycle, NeverActiveComponentIsNeverStartedButIsDestroyed) {
    journal.clear();
    SceneObject* o = SceneObject::create("sleeper");
    o->setActive(false);
    // The tag is left at its default, hence the r entries below.
    o->addComponent<Recorder>();
    runFrame();
    SceneObject::destroy(o);
    runFrame();
    EXPECT_EQ(journal, (std::vector<std::string>{"r.create", "r.destroy"}));
}

TEST(Lifecycle, DestructionTakesEffectAtTheEndOfTheFrame) {
    journal.clear();
    SceneObject* parent = SceneObject::create("doomed");
    SceneObject::create("doomedChild", parent)->addComponent<Recorder>()->tag = "child";
    runFrame();
    journal.clear();

    // Destroying the parent takes the child with it, and the child's recorder is the one that
    // reports.
    SceneObject::destroy(parent);
    EXPECT_EQ(SceneObject::find("doomedChild"), nullptr) << "find skips objects being destroyed";
    EXPECT_TRUE(journal.empty()) << "nothing is destroyed before the end of the frame";
    runFrame();
    // Still updated in the frame of its destruction (it was destroyed between frames here, so the
    // next frame skips it), then destroyed at that frame's end.
    EXPECT_EQ(journal, (std::vector<std::string>{"child.destroy"}));
    // An unchanged size shows that destroy is reported once and that no callback follows it.
    runFrame();
    EXPECT_EQ(journal.size(), 1u);
}

TEST(Lifecycle, RoutinesResumeAfterUpdateAndAtTheEndOfTheFrame) {
    journal.clear();
    SceneObject* o = SceneObject::create("routines");
    auto* owner = o->addComponent<RoutineOwner>();
    owner->startRoutine(owner->steps());
    EXPECT_EQ(journal, std::vector<std::string>{"routine.begin"}) << "runs until its first wait at once";

    runFrame();
    // The wait for the next frame ends between update and late update; the wait for the end of the
    // frame ends after late update.
    EXPECT_EQ(journal, (std::vector<std::string>{"routine.begin", "owner.update", "routine.nextFrame", "owner.late",
                                                 "routine.endOfFrame"}));
}

TEST(Lifecycle, RoutinesStopWithTheirComponent) {
    int ticks = 0;
    struct Ticker : Component {
        // The reference parameter is kept in the coroutine's frame, so each resumption counts in
        // the test's own variable.
        FrameRoutine loop(int& n) {
            for (;;) {
                ++n;
                co_await nextFrame();
            }
        }
    };
    SceneObject* o = SceneObject::create("ticker");
    auto* t = o->addComponent<Ticker>();
    t->startRoutine(t->loop(ticks));
    runFrames(3);
    // The start itself counts 1, as the routine runs up to its first wait, and three frames add 3.
    EXPECT_EQ(ticks, 4);
    SceneObject::destroy(o);
    runFrames(3);
    // One more frame resumes the routine before the object goes, giving 5; the other two frames
    // add nothing. Updates are skipped in that frame, but routines are not.
    EXPECT_EQ(ticks, 5) << "resumed in the frame of destruction, never after";
}

TEST(Lifecycle, SubRoutineAndFutureResumeTheirCaller) {
    std::vector<std::string> log;
    Promise<int> answer;
    struct Waiter : Component {
        FrameRoutine inner(std::vector<std::string>& l) {
            co_await nextFrame();
            l.push_back("inner done");
        }
        FrameRoutine outer(std::vector<std::string>& l, Future<int> f) {
            // Awaiting another routine holds the caller until the inner one has finished, so its
            // line comes first.
            co_await inner(l);
            l.push_back("after inner");
            const int value = co_await f;
            l.push_back("got " + std::to_string(value));
        }
    };
    auto* w = SceneObject::create("waiter")->addComponent<Waiter>();
    w->startRoutine(w->outer(log, answer.future()));
    runFrames(3);
    // Three frames are more than the inner routine needs, so the missing third entry shows that
    // the outer one is held by the unset future.
    EXPECT_EQ(log, (std::vector<std::string>{"inner done", "after inner"}));
    // A service answers from a worker thread through the main-thread queue.
    std::thread([&] { MainThread::post([&] { answer.set(42); }); }).join();
    // One frame is enough both to run the posted task, which sets the value, and to resume the
    // routine waiting for it.
    runFrame();
    EXPECT_EQ(log.back(), "got 42");
}

TEST(Lifecycle, ScaledWaitsFreezeAtTimeScaleZeroWhileRealtimeWaitsGoOn) {
    bool scaledDone = false, realDone = false;
    struct Waits : Component {
        FrameRoutine scaled(bool& done) {
            co_await waitSeconds(0.5f);
            done = true;
        }
        FrameRoutine real(bool& done) {
            co_await waitSecondsRealtime(0.5f);
            done = true;
        }
    };
    auto* w = SceneObject::create("waits")->addComponent<Waits>();
    w->startRoutine(w->scaled(scaledDone));
    w->startRoutine(w->real(realDone));
    Time::timeScale(0);
    // This is 6 s of real time but 0 s of scaled time, so the realtime wait ends and the scaled
    // one has not moved at all.
    runFrames(60, 0.1f);
    EXPECT_FALSE(scaledDone);
    EXPECT_TRUE(realDone);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);

    Time::timeScale(1);
    // The scaled wait still has its full 0.5 s to go: four frames bring it to 0.4 s and the fifth
    // completes it.
    runFrames(4, 0.1f);
    EXPECT_FALSE(scaledDone) << "0.4 s of scaled time is not 0.5 s";
    runFrame(0.1f);
    EXPECT_TRUE(scaledDone);
}

TEST(Lifecycle, ComponentsAddedDuringUpdateStartNextFrame) {
    journal.clear();
    struct Spawner : Component {
        bool spawned = false;
        void update() override {
            // Without this guard each later update would create another object and add more
            // entries to the journal.
            if (spawned) return;
            spawned = true;
            SceneObject::create("spawned")->addComponent<Recorder>()->tag = "s";
        }
    };
    SceneObject::create("spawner")->addComponent<Spawner>();
    runFrame();
    // onCreate runs inside addComponent, in the middle of the update, while start and update wait.
    // The entry says r because the tag is set afterwards.
    EXPECT_EQ(journal, std::vector<std::string>{"r.create"});
    runFrame();
    // The next frame gives the new component its start, update and late update together.
    EXPECT_EQ(journal, (std::vector<std::string>{"r.create", "s.start", "s.update", "s.late"}));
}
