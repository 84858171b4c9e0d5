#pragma once
// A social SDK whose initialising tests script: it works or not, and completes at the next
// drain of the main-thread queue unless held for completeInit().
#include <functional>
#include <vector>

#include "services/device/SocialSdk.h"

namespace services {

class FakeSocialSdk : public SocialSdk {
public:
    bool initWorks = true;
    bool initialized = false;  // tests may start with an SDK already up
    bool holdInit = false;
    void completeInit();

    int initCalls = 0;
    int activations = 0;
    std::function<void(bool)> onHideApp;  // what init() was given, for tests to call

    bool isInitialized() const override { return initialized; }
    void init(std::function<void()> onInitialized, std::function<void(bool appShown)> onHide = {}) override;
    void activateApp() override {
        if (initialized) ++activations;
    }

private:
    std::vector<std::function<void()>> _waiting;
};

}  // namespace services
