#pragma once
// Quitting by signal: a first SIGTERM, SIGINT (Ctrl-C) or SIGHUP asks the app to quit as closing
// its window does, so the frame loop ends and the state is saved; a second one ends the process
// at once. The handlers only record the signal (and, for a second one, _exit): the frame loop
// turns the record into Application::quit() on the main thread.
#include <sys/types.h>

namespace host {

// Installs the handlers, and a frame system that asks the app to quit once a signal has come.
void catchQuitSignals();
// A first quit signal has come since the handlers were installed (or the process was forked).
bool quitSignalled();

// For the scenario's parent, which runs each life of the app in a child: a first signal to the
// parent is passed on to the child (once, as SIGTERM), a second one kills the child with the
// parent. Signals are held from beforeFork() to the child's afterForkInChild() or the parent's
// afterForkInParent(), so none falls between the two processes' bookkeeping.
void beforeFork();
void afterForkInChild();
void afterForkInParent(pid_t child);
// Passes a first signal on to the child when one has come and was not passed on yet; the parent
// calls it whenever a wait of its own was interrupted.
void passQuitToChild();
// The child has been waited for: its id may now be another process's.
void childEnded();

}  // namespace host
