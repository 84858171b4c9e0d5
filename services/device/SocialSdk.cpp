/*
 * Completes initialising without success: the callback is posted but isInitialized() stays false,
 * so callers must check it there.
 */
#include "services/device/SocialSdk.h"

#include "engine/core/MainThread.h"
#include "services/Services.h"

namespace services {

void NoSocialSdk::init(std::function<void()> onInitialized, std::function<void(bool)>) {
    if (onInitialized) engine::MainThread::post(std::move(onInitialized));
}

SocialSdk& Services::social() { return boundOrNeutral<SocialSdk, NoSocialSdk>("social SDK; it never initialises", 0); }

}  // namespace services
