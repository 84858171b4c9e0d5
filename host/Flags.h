#pragma once
// The command line, parsed with CLI11. Every flag is a setting of the same name
// (engine::Settings), so the product and the host read "--tiles dir:maps" as Settings::get("tiles").
// A flag not given is taken from the environment variable ORMALINE_<NAME> (upper case, '-' as
// '_'); a flag wins. Every value is checked here, before anything runs.
#include <string>

namespace host {

struct FlagsOutcome {
    bool run = false;     // false: exit with exitCode at once
    int exitCode = 0;     // 0 after --help, 2 for a refused command line
    std::string message;  // the help text (stdout) or the reason (stderr)
};

// Fills the settings store from argv and the environment: each given flag, the defaults of
// those that have one, and "geocoding-token" from --geocoding-token-file.
FlagsOutcome parseFlags(int argc, char** argv);
std::string helpText();

// A setting given by a scenario file rather than the command line, checked as its flag is:
// the reason it is refused, or an empty string. Secrets and the scenario itself are not settings
// a scenario may give. A switch's value becomes "1" when on and "" when off.
std::string checkSetting(const std::string& name, std::string& value);
// "--name" or "--name=..." is among the arguments.
bool givenOnCommandLine(int argc, char** argv, const std::string& name);

}  // namespace host
