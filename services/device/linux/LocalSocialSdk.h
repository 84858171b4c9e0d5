#pragma once
// A social SDK that stays on the machine: initialising always works (its completion comes a frame
// later, as a real SDK's would) and each activation is counted and logged. It never covers the
// app, so the hide callback is kept but never called.
#include <functional>
#include <memory>

#include "services/device/SocialSdk.h"

namespace services {

class LocalSocialSdk : public SocialSdk {
public:
    bool isInitialized() const override { return *_initialized; }
    void init(std::function<void()> onInitialized, std::function<void(bool appShown)> onHideApp = {}) override;
    void activateApp() override;
    int activations() const { return _activations; }

private:
    std::shared_ptr<bool> _initialized = std::make_shared<bool>(false);
    std::function<void(bool)> _onHideApp;
    int _activations = 0;
};

}  // namespace services
