#pragma once
// A scoped list of subscriptions to multicast events: add() subscribes a member function and
// keeps how to take it back; clear() and the destructor unsubscribe every one, newest first.
// The list is written once, where a subscribe list and an unsubscribe list kept in step by hand
// drift apart (a handler left subscribed to an object that is gone).
#include <functional>
#include <utility>
#include <vector>

namespace engine {

class Subscriptions {
public:
    Subscriptions() = default;
    Subscriptions(const Subscriptions&) = delete;
    Subscriptions& operator=(const Subscriptions&) = delete;
    ~Subscriptions() { clear(); }

    template <class Event, class T, class Handler> Subscriptions& add(Event& pEvent, T* pTarget, Handler pHandler) {
        pEvent.subscribe(pTarget, pHandler);
        _undo.push_back([&pEvent, pTarget, pHandler] { pEvent.unsubscribe(pTarget, pHandler); });
        return *this;
    }

    bool empty() const { return _undo.empty(); }

    void clear() {
        while (!_undo.empty()) {
            std::function<void()> undo = std::move(_undo.back());
            _undo.pop_back();
            undo();
        }
    }

private:
    std::vector<std::function<void()>> _undo;
};

}  // namespace engine
