#pragma once
// How many threads of its own a piece of background work should start beside the frames: the
// cores this process may run on (its CPU affinity, not the machine's count: a phone's big cores,
// a container's share, a `taskset`), but one for the main thread and the renderer, from 1 to 4.

namespace engine {

int workerThreadsBesideTheFrames();

}  // namespace engine
