#pragma once
// Counts heap allocations of this test program (the global operator new is replaced in
// AllocationCounter.cpp); tests compare the count before and after the code they watch.

namespace tween_test {

long allocationCount();

}  // namespace tween_test
