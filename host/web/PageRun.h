#pragma once
// The run as the page sees it: window.ormalineRun says whether the app is starting, running or has
// ended and with which exit code (the tests and the page's own message read it), and a scenario's
// restart is the page loaded again with the step it goes on at in its address.
#include <cstddef>

namespace host::web {

void reportRunStarted();
// 0 passed, 1 failed, 2 refused; the page shows a run that did not pass.
void reportRunEnded(int exitCode);
// Loads the page again once lasting storage has what was saved, the scenario going on at step.
void reloadAtScenarioStep(size_t step);
// The step this life of a scenario starts at, and how many lives came before it (from the address).
size_t scenarioFirstStep();
size_t scenarioLife();
// While a WebXR session lasts, the app's frames run on the session's animation frames instead of the
// page's, each one drawn at the size of the session's view (xrViewSize, false outside a session).
void runFramesOnXrSessions(void (*frame)());
bool xrViewSize(int& width, int& height);
// Hidden and shown again: host::web::pageHidden.
void listenToPageVisibility();
void pageHidden(bool hidden);

}  // namespace host::web
