#pragma once
// Work handed to the main thread. Any thread may post; the frame loop drains the queue once per
// frame, before the components update, so service completions run like any other frame code.
#include <functional>
#include <thread>

namespace engine {

class MainThread {
public:
    static void post(std::function<void()> task);
    // Runs the tasks posted so far; tasks they post run on the next drain.
    static void drain();
    static bool isMainThread();
    // The thread that runs the frame loop: the one that started the program unless adopted.
    static void adoptCurrentThread();
};

}  // namespace engine
