/*
 * Initialises through the main-thread queue and counts activations only once that has completed.
 */
#include "services/device/linux/LocalSocialSdk.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

namespace services {

void LocalSocialSdk::init(std::function<void()> onInitialized, std::function<void(bool appShown)> onHideApp) {
    _onHideApp = std::move(onHideApp);
    // The task shares ownership of the flag instead of capturing this, so it can still run after
    // the object is gone. A repeated init() runs its callback too, but only the first completion
    // is logged.
    engine::MainThread::post([initialized = _initialized, done = std::move(onInitialized)] {
        if (!*initialized) engine::Log::info("Social SDK initialised");
        *initialized = true;
        if (done) done();
    });
}

void LocalSocialSdk::activateApp() {
    if (!*_initialized) {
        engine::Log::error("Social SDK: activation before initialising, ignored");
        return;
    }
    ++_activations;
    engine::Log::info("Social SDK: app activated");
}

}  // namespace services
