/*
 * Runs one frame as a fixed sequence of passes over a shared list of components, with the
 * registered systems called between them. The list and the leftover fixed time live in one static
 * state, so time too short for a step carries over to the next frame.
 */
#include "engine/core/FrameLoop.h"

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MainThread.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneGraph.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

struct LoopState {
    std::vector<std::function<void()>> systems[4];
    std::vector<Component*> components;  // reused every frame
    float fixedAccumulator = 0;
};

LoopState& loopState() {
    static LoopState s;
    return s;
}

void runSystems(FrameStage stage) {
    auto& list = loopState().systems[static_cast<int>(stage)];
    for (size_t i = 0; i < list.size(); ++i) list[i]();
}

// Components that were disabled or deactivated earlier in this pass are skipped; components
// added during the pass wait for the next frame.
template <class F> void forEachLive(F&& f) {
    // Tested right before each call, so a change made by one component affects those after it.
    for (Component* c : loopState().components)
        if (c->enabled() && !c->sceneObject().isDestroyed() && c->sceneObject().activeInHierarchy()) f(c);
}

}  // namespace

void FrameLoop::addSystem(FrameStage stage, std::function<void()> system) {
    loopState().systems[static_cast<int>(stage)].push_back(std::move(system));
}

void FrameLoop::tick(float unscaledDelta) {
    auto& s = loopState();
    Time::beginFrame(unscaledDelta);
    MainThread::drain();
    SceneManager::advanceLoads();

    SceneGraph::collectActiveComponents(s.components);
    s.fixedAccumulator += Time::deltaTime();
    const float step = Time::fixedDeltaTime();
    // At most 8 steps a frame, so slow steps cannot pile up ever more work. With a step of 0.02
    // and 0.25 s gathered, 8 steps use 0.16 and the remaining 0.09 is dropped below.
    for (int steps = 0; s.fixedAccumulator >= step && steps < 8; ++steps) {
        s.fixedAccumulator -= step;
        forEachLive([](Component* c) {
            if (c->_started) c->fixedUpdate();
        });
        runSystems(FrameStage::FixedStep);
    }
    if (s.fixedAccumulator > step) s.fixedAccumulator = 0;  // too far behind: drop the backlog

    runSystems(FrameStage::BeforeUpdate);
    forEachLive([](Component* c) {
        if (!c->_started) {
            c->_started = true;
            c->onStart();
        }
        // Checked again because onStart may have disabled the component or deactivated its object.
        if (c->enabled() && c->sceneObject().activeInHierarchy()) c->update();
    });
    RoutineScheduler::resumeFrame();
    // Collected afresh, since updates and routines may have changed the scene; components not yet
    // started are skipped until their first update.
    SceneGraph::collectActiveComponents(s.components);
    forEachLive([](Component* c) {
        if (c->_started) c->lateUpdate();
    });
    runSystems(FrameStage::AfterUpdate);

    runSystems(FrameStage::Render);
    RoutineScheduler::resumeEndOfFrame();
    SceneGraph::flushDestroyed();
}

}  // namespace engine
