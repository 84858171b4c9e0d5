#pragma once
// The social SDK: brought up once, then told that the app was activated.
#include <functional>

namespace services {

class SocialSdk {
public:
    virtual ~SocialSdk() = default;

    virtual bool isInitialized() const = 0;
    // onInitialized runs on the main thread at a later frame, whether or not initialising
    // worked (isInitialized() tells). onHideApp is called with false when the SDK covers the
    // app with its own screen and with true when the app shows again.
    virtual void init(std::function<void()> onInitialized, std::function<void(bool appShown)> onHideApp = {}) = 0;
    // Reports the app as activated; ignored, with a log line, before initialising.
    virtual void activateApp() = 0;
};

// No social SDK: initialising completes at a later frame without success, activations are ignored.
class NoSocialSdk : public SocialSdk {
public:
    bool isInitialized() const override { return false; }
    void init(std::function<void()> onInitialized, std::function<void(bool appShown)> onHideApp = {}) override;
    void activateApp() override {}
};

}  // namespace services
