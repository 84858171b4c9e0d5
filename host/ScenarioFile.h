#pragma once
// The scenario file a run plays (the setting "scenario"), read and checked before anything starts,
// by every host.
#include <string>

#include "host/Scenario.h"

namespace host {

// Reads and checks the scenario file named by the setting "scenario" and takes its settings
// (a flag on the command line wins over the file). False, with the reason, when it is refused.
bool loadScenario(int argc, char** argv, Scenario& scenario, std::string& reason);

// The folder the scenario file is in: pictures and videos it names are relative to it.
std::string scenarioFolder();

}  // namespace host
