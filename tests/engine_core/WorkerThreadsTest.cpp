// Background work counts the cores this process may run on, not the machine's: under a CPU
// affinity of two cores (a container's share, a phone's big cores) one worker runs beside the
// frames, not one per core of the machine.
#include <gtest/gtest.h>
#include <sched.h>

#include <utility>
#include <vector>

#include "engine/core/WorkerThreads.h"

namespace {

class WithAffinity {
public:
    explicit WithAffinity(int cores) {
        sched_getaffinity(0, sizeof _before, &_before);
        cpu_set_t wanted;
        CPU_ZERO(&wanted);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
            if (CPU_ISSET(cpu, &_before)) {
                CPU_SET(cpu, &wanted);
                ++taken;
            }
        _set = sched_setaffinity(0, sizeof wanted, &wanted) == 0;
    }
    ~WithAffinity() { sched_setaffinity(0, sizeof _before, &_before); }
    bool set() const { return _set; }

private:
    cpu_set_t _before{};
    bool _set = false;
};

}  // namespace

TEST(WorkerThreads, FollowTheCoresThisProcessMayRunOnFromOneToFour) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int cores = CPU_COUNT(&allowed);
    for (const auto& [given, workers] : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 2}, {8, 4}}) {
        if (given > cores) continue;
        WithAffinity affinity(given);
        ASSERT_TRUE(affinity.set());
        EXPECT_EQ(engine::workerThreadsBesideTheFrames(), workers) << given << " cores";
    }
}
