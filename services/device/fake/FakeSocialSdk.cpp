/*
 * Queues completion callbacks in _waiting until completeInit() runs, either posted by init() or
 * called by the test when holdInit is set.
 */
#include "services/device/fake/FakeSocialSdk.h"

#include "engine/core/MainThread.h"

namespace services {

void FakeSocialSdk::init(std::function<void()> onInitialized, std::function<void(bool appShown)> onHide) {
    ++initCalls;
    onHideApp = std::move(onHide);
    _waiting.push_back(std::move(onInitialized));
    if (!holdInit) engine::MainThread::post([this] { completeInit(); });
}

void FakeSocialSdk::completeInit() {
    auto waiting = std::move(_waiting);
    _waiting.clear();
    // Set before the callbacks run, so they see the outcome.
    if (initWorks) initialized = true;
    for (auto& done : waiting)
        if (done) done();
}

}  // namespace services
