#pragma once
// Frame routines: C++20 coroutines driven by the frame loop.
//
//   FrameRoutine blink() { for (;;) { toggle(); co_await waitSeconds(0.4f); } }
//   component->startRoutine(blink());
//
// A routine resumes at the frame loop's resumption point after update (next frame, scaled or
// real-time waits, futures) or at the end of the frame, after rendering.
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace engine {

class Component;

enum class WaitKind { None, NextFrame, ScaledSeconds, RealSeconds, EndOfFrame, Until };

class FrameRoutine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        float remaining = 0;
        long waitFrame = 0;
        std::function<bool()> until;
        Component* owner = nullptr;
        std::shared_ptr<bool> finished = std::make_shared<bool>(false);

        FrameRoutine get_return_object() {
            return FrameRoutine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { *finished = true; }
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    FrameRoutine() = default;
    explicit FrameRoutine(Handle h) : _handle(h) {}
    FrameRoutine(FrameRoutine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    FrameRoutine& operator=(FrameRoutine&& other) noexcept {
        if (this != &other) {
            reset();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    FrameRoutine(const FrameRoutine&) = delete;
    FrameRoutine& operator=(const FrameRoutine&) = delete;
    ~FrameRoutine() { reset(); }

    bool valid() const { return static_cast<bool>(_handle); }
    bool done() const { return !_handle || _handle.done(); }
    Handle handle() const { return _handle; }

    // Awaiting a routine runs it as a sub-routine: the caller goes on once it has finished.
    struct SubRoutine;
    SubRoutine operator co_await() &&;

private:
    void reset();
    Handle _handle{};
};

namespace detail {

struct WaitAwaiter {
    WaitKind kind;
    float seconds = 0;
    std::function<bool()> until;
    bool await_ready() const noexcept { return kind == WaitKind::Until && until && until(); }
    void await_suspend(FrameRoutine::Handle h);
    void await_resume() const noexcept {}
};

}  // namespace detail

inline detail::WaitAwaiter nextFrame() { return {WaitKind::NextFrame, 0, {}}; }
// Scaled seconds: frozen while the time scale is 0.
inline detail::WaitAwaiter waitSeconds(float s) { return {WaitKind::ScaledSeconds, s, {}}; }
inline detail::WaitAwaiter waitSecondsRealtime(float s) { return {WaitKind::RealSeconds, s, {}}; }
inline detail::WaitAwaiter endOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
inline detail::WaitAwaiter waitUntil(std::function<bool()> condition) {
    return {WaitKind::Until, 0, std::move(condition)};
}

struct FrameRoutine::SubRoutine {
    FrameRoutine child;
    bool await_ready();
    void await_suspend(FrameRoutine::Handle parent);
    void await_resume() const noexcept {}
};

// The answer of a service call, completed later on the main thread.
template <class T> class Future {
public:
    struct State {
        std::optional<T> value;
    };
    Future() : _state(std::make_shared<State>()) {}
    explicit Future(std::shared_ptr<State> s) : _state(std::move(s)) {}
    bool ready() const { return _state->value.has_value(); }
    const T& value() const { return *_state->value; }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->value.has_value(); }
            void await_suspend(FrameRoutine::Handle h) {
                detail::WaitAwaiter{WaitKind::Until, 0, [s = state] { return s->value.has_value(); }}.await_suspend(h);
            }
            T await_resume() const { return *state->value; }
        };
        return Awaiter{_state};
    }

private:
    std::shared_ptr<State> _state;
};

template <class T> class Promise {
public:
    Promise() : _state(std::make_shared<typename Future<T>::State>()) {}
    Future<T> future() const { return Future<T>(_state); }
    void set(T value) { _state->value = std::move(value); }

private:
    std::shared_ptr<typename Future<T>::State> _state;
};

}  // namespace engine
