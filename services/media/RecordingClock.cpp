#include "services/media/RecordingClock.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"

namespace services {

RecordingClock::RecordingClock() : _start(engine::Time::unscaledTime()) {}

void RecordingClock::advance() {
    const auto now = static_cast<long long>(std::llround((engine::Time::unscaledTime() - _start) * 1e9));
    // The app's clock never runs back; the stamps must not either.
    _now.store(std::max(now, _now.load(std::memory_order_relaxed)), std::memory_order_relaxed);
}

}  // namespace services
