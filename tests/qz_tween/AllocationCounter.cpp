// Replaces the global allocation functions with counting ones. Kept apart from the tests so that
// the compiler never inlines the replacement next to the library's own deallocations. The array
// and aligned forms come from the library and end up here or in free().
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

long tween_test::allocationCount() { return allocations.load(std::memory_order_relaxed); }
