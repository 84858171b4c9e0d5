#include "host/QuitSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "engine/core/FrameLoop.h"
#include "engine/input/Screen.h"

namespace host {
namespace {

constexpr int QUIT_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// Touched by the handlers: lock-free atomics only.
std::atomic<int> signalsSeen{0};
std::atomic<pid_t> childPid{0};
std::atomic<bool> passedOn{false};
std::atomic<bool> lifeOfAScenario{false};  // a child that runs the app for the scenario's parent
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

void onQuitSignal(int sig, siginfo_t* info, void*) {
    // The scenario's parent passes its first signal on: that is no second signal to the child,
    // even when the terminal sent the child the same Ctrl-C itself.
    const bool fromParent = lifeOfAScenario.load() && info && info->si_code == SI_USER && info->si_pid == getppid();
    if (signalsSeen.exchange(1) > 0 && !fromParent) {
        // Ended at once: the app's life in a child goes with the run.
        if (const pid_t child = childPid.load(); child > 0) kill(child, SIGKILL);
        _exit(128 + sig);
    }
}

sigset_t quitSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : QUIT_SIGNALS) sigaddset(&set, sig);
    return set;
}

}  // namespace

void catchQuitSignals() {
    struct sigaction action {};
    action.sa_sigaction = onQuitSignal;
    // No SA_RESTART: the scenario's parent waits in read() and waitpid(), and an interrupted wait
    // is its moment to pass the signal on.
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int sig : QUIT_SIGNALS) sigaction(sig, &action, nullptr);
    // Before the updates, so the frame the signal came in is the last one, as a closed window's is.
    engine::FrameLoop::addSystem(engine::FrameStage::BeforeUpdate, [] {
        if (quitSignalled() && !engine::Application::quitRequested()) engine::Application::quit();
    });
}

bool quitSignalled() { return signalsSeen.load() > 0; }

void beforeFork() {
    const sigset_t set = quitSignalSet();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

void afterForkInChild() {
    // The child is a life of its own: what the parent saw is the parent's to pass on.
    signalsSeen.store(0);
    childPid.store(0);
    passedOn.store(false);
    lifeOfAScenario.store(true);
    const sigset_t set = quitSignalSet();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void afterForkInParent(pid_t child) {
    childPid.store(child);
    passedOn.store(false);
    const sigset_t set = quitSignalSet();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    passQuitToChild();
}

void passQuitToChild() {
    const pid_t child = childPid.load();
    if (child > 0 && quitSignalled() && !passedOn.exchange(true)) kill(child, SIGTERM);
}

void childEnded() { childPid.store(0); }

}  // namespace host
