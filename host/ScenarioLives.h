#pragma once
// A scenario's run: one life of the app after another. Each life is a process of its own, forked
// before anything is loaded, so a restart starts the app as a user would start it again: nothing
// in memory survives, only the data folder and the gallery.
#include <functional>
#include <string>

#include "host/Scenario.h"

namespace host {

// Runs lives until one passes, fails or quits; life() runs the app once and returns its exit
// code. Returns the run's exit code: 0 passed, 1 failed.
int runScenarioLives(const Scenario& scenario, const std::function<int()>& life);

}  // namespace host
