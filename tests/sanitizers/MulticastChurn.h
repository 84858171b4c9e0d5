#pragma once
// Worker threads subscribe and unsubscribe handlers of their own while the main thread keeps
// raising the same event, and a handler on the main thread swaps a subscription during raises.
// Shared by the ordinary concurrency test and by the sanitizer programs, which watch the same
// run for races (ThreadSanitizer) and for lists that are never freed (AddressSanitizer).
#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Multicast.h"

namespace churn {

struct Counter {
    std::atomic<long> calls{0};
    void hit(int) { calls.fetch_add(1, std::memory_order_relaxed); }
};

class Run {
public:
    static constexpr int kHandlersPerThread = 4;

    engine::Multicast<int> event;
    Counter permanent;
    long raises = 0;

    // Returns an empty string when every check held, else what went wrong.
    std::string go(int pThreads, int pRounds) {
        event.subscribe(&permanent, &Counter::hit);
        event.subscribe(this, &Run::_swapDuringRaise);
        const long permanentBefore = permanent.calls.load();

        std::vector<std::array<Counter, kHandlersPerThread>> own(static_cast<size_t>(pThreads));
        std::atomic<int> finished{0};
        std::atomic<bool> start{false};
        std::vector<std::thread> workers;
        for (int t = 0; t < pThreads; ++t) {
            workers.emplace_back([&, t] {
                while (!start.load()) std::this_thread::yield();
                auto& mine = own[static_cast<size_t>(t)];
                for (int r = 0; r < pRounds; ++r) {
                    for (auto& c : mine) event.subscribe(&c, &Counter::hit);
                    event.subscribe(&mine, [](int) {});
                    // Same pair twice, removed twice: each removal takes one occurrence.
                    event.subscribe(&mine[0], &Counter::hit);
                    event.unsubscribe(&mine);
                    for (auto& c : mine) event.unsubscribe(&c, &Counter::hit);
                    event.unsubscribe(&mine[0], &Counter::hit);
                }
                finished.fetch_add(1);
            });
        }
        start.store(true);
        while (finished.load() < pThreads) {
            event.raise(static_cast<int>(raises));
            ++raises;
        }
        for (auto& w : workers) w.join();

        std::string fault;
        const long permanentCalls = permanent.calls.load() - permanentBefore;
        if (permanentCalls != raises)
            fault += "permanent handler called " + std::to_string(permanentCalls) + " times in " +
                     std::to_string(raises) + " raises; ";
        // Left: the permanent handler, the swapping handler and possibly its partner.
        const size_t left = event.count();
        const size_t expected = _partnerIn ? 3 : 2;
        if (left != expected)
            fault += "expected " + std::to_string(expected) + " handlers after the run, found " + std::to_string(left) +
                     "; ";
        if (!event.contains(&permanent, &Counter::hit)) fault += "permanent handler lost; ";
        return fault;
    }

private:
    // Every eighth raise moves a subscription in and out from inside the raise.
    void _swapDuringRaise(int pValue) {
        if (pValue % 8 != 0) return;
        if (_partnerIn) event.unsubscribe(&_partner, &Counter::hit);
        else event.subscribe(&_partner, &Counter::hit);
        _partnerIn = !_partnerIn;
    }

    Counter _partner;
    bool _partnerIn = false;
};

}  // namespace churn
