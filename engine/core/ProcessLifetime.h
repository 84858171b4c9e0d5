#pragma once

namespace engine {

// Storage for an object that must outlive every other static: it is constant-initialised (so it
// exists before any code runs) and never destroyed (so destructors of other statics that run at
// exit, such as components unsubscribing from the app's static events, never meet a dead object).
// Whatever it owns stays reachable until the process ends.
template <class T> union ProcessLifetime {
    constexpr ProcessLifetime() : value() {}
    ~ProcessLifetime() {}
    ProcessLifetime(const ProcessLifetime&) = delete;
    ProcessLifetime& operator=(const ProcessLifetime&) = delete;
    T value;
};

}  // namespace engine
