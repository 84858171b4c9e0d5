/*
 * Turns the number of usable cores into a bounded thread count.
 */
#include "engine/core/WorkerThreads.h"

#include <algorithm>
#include <thread>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

namespace engine {

int workerThreadsBesideTheFrames() {
    int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = CPU_COUNT(&allowed);
#endif
    // Four cores give 3 and eight give 4; an unknown count of 0 still gives 1.
    return std::clamp(cores - 1, 1, 4);
}

}  // namespace engine
