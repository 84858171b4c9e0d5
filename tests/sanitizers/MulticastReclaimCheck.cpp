// Built with AddressSanitizer and LeakSanitizer. Lists swapped out of the slot must be freed while
// the event is still in use, not only when it is destroyed: after a heavy run the live heap must
// be back to where it was. At exit LeakSanitizer fails the run (exit code 23) on anything that
// was never freed, including lists or callables left behind by a destroyed event.
#include <cstddef>
#include <cstdio>
#include <memory>

#include "MulticastChurn.h"

// From the sanitizer runtime (GCC ships no header for the allocator interface).
extern "C" size_t __sanitizer_get_current_allocated_bytes();

namespace {

// Room for what the allocator keeps for threads that ran; far below what a run retires
// (hundreds of thousands of lists).
constexpr long kSlackBytes = 64 * 1024;

long liveBytes() { return static_cast<long>(__sanitizer_get_current_allocated_bytes()); }

}  // namespace

int main() {
    {
        // A first run warms up the thread machinery, whose allocations are not ours to judge.
        churn::Run warmUp;
        warmUp.go(4, 50);
    }
    auto run = std::make_unique<churn::Run>();
    run->event.raise(1);
    const long before = liveBytes();
    const std::string fault = run->go(4, 3000);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        return 1;
    }
    // One quiet operation frees whatever the last racing operations handed back.
    run->event.raise(1);
    const long grown = liveBytes() - before;
    std::printf("%ld raises; live heap grew by %ld bytes\n", run->raises, grown);
    if (grown > kSlackBytes) {
        std::fprintf(stderr, "retired lists were not reclaimed: %ld bytes still live\n", grown);
        return 1;
    }
    // Destroyed with handlers still subscribed: the current list and its callables must go too.
    run->event.subscribe(run.get(), [](int) {});
    run.reset();
    return 0;
}
