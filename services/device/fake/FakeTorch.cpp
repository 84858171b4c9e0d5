/*
 * Logs each torch call as a switch with its frame and time, from which the call counts are
 * derived.
 */
#include "services/device/fake/FakeTorch.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace services {

void FakeTorch::record(bool on) {
    _on = on;
    switches.push_back({on, engine::Time::frameCount(), engine::Time::time()});
}

int FakeTorch::onCalls() const {
    return static_cast<int>(std::count_if(switches.begin(), switches.end(), [](const Switch& s) { return s.on; }));
}

// Whatever is not an on call is an off call.
int FakeTorch::offCalls() const { return static_cast<int>(switches.size()) - onCalls(); }

}  // namespace services
