#pragma once
// The two ways to run: off-screen through EGL, or in an SDL window. Each binds the services
// (bindLinuxServices) and runs the frame loop until the app quits or the frame limit (-1: none)
// is reached, and returns the exit code: 2, with the reason on stderr, for a screen larger than
// the GPU can draw or a run that may not start writing (acceptRun, after that check).
namespace host {

int runHeadless(int width, int height, int frames);

// The phone-shaped SDL window. available(): a display is named in the environment. run() sets
// opened to false when no window (or no GLES 3 context for it) can be had, so the caller can run
// headless instead.
class WindowHost {
public:
    static bool available();
    static int run(int width, int height, int frames, bool& opened);
};

}  // namespace host
