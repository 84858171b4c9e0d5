/*
 * Runs coroutines on behalf of components and resumes each once its wait is over. Starting a
 * routine runs it up to its first wait and stores it only if it is unfinished. Awaiting records
 * the wait in the promise, and two passes, one for end-of-frame waits and one for the rest, test
 * that record. A resumed routine may start or stop others, so entries are erased only when no pass
 * is running.
 */
#include "engine/core/RoutineScheduler.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// Waits count frame times down in single precision; a remainder this small is rounding, not time.
constexpr float WAIT_EPSILON = 1e-5f;

struct Entry {
    Component* owner;
    FrameRoutine routine;
    bool stopped = false;
};

struct SchedulerState {
    std::vector<std::unique_ptr<Entry>> entries;
    int passDepth = 0;  // while > 0, stopped entries are only marked
};

SchedulerState& schedulerState() {
    // Never destroyed: objects may still be torn down while the process exits.
    static SchedulerState& s = *new SchedulerState;
    return s;
}

void sweep() {
    auto& s = schedulerState();
    if (s.passDepth > 0) return;
    s.entries.erase(std::remove_if(s.entries.begin(), s.entries.end(),
                                   [](const std::unique_ptr<Entry>& e) { return e->stopped || e->routine.done(); }),
                    s.entries.end());
}

// A routine without an owner counts as active. An inactive owner's routines are skipped before
// their wait is tested, so even real-time countdowns stand still meanwhile.
bool ownerActive(const Entry& e) { return !e.owner || e.owner->sceneObject().activeInHierarchy(); }

template <class ShouldResume> void pass(ShouldResume shouldResume) {
    auto& s = schedulerState();
    ++s.passDepth;
    // Fixed up front: routines added during the pass are first looked at by a later one.
    const size_t count = s.entries.size();
    const long frame = Time::frameCount();
    for (size_t i = 0; i < count; ++i) {
        // The entry itself stays put when a resumed routine makes the vector grow, as the vector
        // holds only pointers.
        Entry* e = s.entries[i].get();
        if (e->stopped || e->routine.done() || !ownerActive(*e)) continue;
        auto& promise = e->routine.handle().promise();
        if (shouldResume(promise, frame)) {
            // Cleared before resuming, because the routine records its next wait while it runs.
            promise.wait = WaitKind::None;
            e->routine.handle().resume();
        }
    }
    --s.passDepth;
    sweep();
}

}  // namespace

void FrameRoutine::promise_type::unhandled_exception() noexcept {
    Log::error("A frame routine threw; the app cannot go on.");
    std::terminate();
}

void FrameRoutine::reset() {
    if (_handle) _handle.destroy();
    _handle = {};
}

void detail::WaitAwaiter::await_suspend(FrameRoutine::Handle h) {
    auto& p = h.promise();
    p.wait = kind;
    p.remaining = seconds;
    p.until = std::move(until);
    p.waitFrame = Time::frameCount();
}

FrameRoutine::SubRoutine FrameRoutine::operator co_await() && { return SubRoutine{std::move(*this)}; }

// Runs the child up to its first wait; if it finishes there, the parent carries on without
// suspending.
bool FrameRoutine::SubRoutine::await_ready() {
    if (child.done()) return true;
    child.handle().resume();
    return child.done();
}

void FrameRoutine::SubRoutine::await_suspend(FrameRoutine::Handle parent) {
    // Fetched before the child is moved into its entry, as the parent's wait condition needs it
    // afterwards.
    auto finished = child.handle().promise().finished;
    Component* owner = parent.promise().owner;
    child.handle().promise().owner = owner;
    schedulerState().entries.push_back(std::make_unique<Entry>(Entry{owner, std::move(child)}));
    detail::WaitAwaiter{WaitKind::Until, 0, [finished] { return *finished; }}.await_suspend(parent);
}

void RoutineScheduler::start(Component* owner, FrameRoutine routine) {
    if (!routine.valid() || routine.done()) return;
    // Set before the first resume, since a child awaited there reads its owner from this promise.
    routine.handle().promise().owner = owner;
    routine.handle().resume();
    if (routine.done()) return;
    schedulerState().entries.push_back(std::make_unique<Entry>(Entry{owner, std::move(routine)}));
}

void RoutineScheduler::stopAll(Component* owner) {
    for (auto& e : schedulerState().entries)
        if (e->owner == owner) e->stopped = true;
    sweep();
}

void RoutineScheduler::resumeFrame() {
    pass([](FrameRoutine::promise_type& p, long frame) {
        switch (p.wait) {
            case WaitKind::NextFrame: return p.waitFrame < frame;
            case WaitKind::ScaledSeconds:
                // This frame's delta passed before the wait began, so counting starts on the next
                // frame. With deltas of 0.2, a 0.5 second wait begun on frame 10 leaves 0.3, 0.1,
                // then -0.1, and resumes on frame 13.
                if (p.waitFrame >= frame) return false;
                p.remaining -= Time::deltaTime();
                return p.remaining <= WAIT_EPSILON;
            case WaitKind::RealSeconds:
                if (p.waitFrame >= frame) return false;
                p.remaining -= Time::unscaledDeltaTime();
                return p.remaining <= WAIT_EPSILON;
            // Has no frame check, so a condition can be met in the frame the wait began; an empty
            // one counts as met.
            case WaitKind::Until: return !p.until || p.until();
            default: return false;
        }
    });
}

void RoutineScheduler::resumeEndOfFrame() {
    pass([](FrameRoutine::promise_type& p, long) { return p.wait == WaitKind::EndOfFrame; });
}

size_t RoutineScheduler::running() {
    return static_cast<size_t>(std::count_if(schedulerState().entries.begin(), schedulerState().entries.end(),
                                             [](auto& e) { return !e->stopped && !e->routine.done(); }));
}

}  // namespace engine
