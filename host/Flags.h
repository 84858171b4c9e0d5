#pragma once
// The command line. Every flag is a setting of the same name (engine::Settings), so the product
// and the services read "--tiles dir:maps" as Settings::get("tiles").
#include <string>
#include <vector>

namespace host {

struct Flag {
    const char* name;
    const char* argument;  // nullptr for a switch
    const char* help;
    bool repeatable = false;  // repeated uses collect into one comma-separated value
};

const std::vector<Flag>& knownFlags();
std::string helpText();

// Stores every flag in the settings. Returns false, with the reason in error, for an unknown flag
// or a missing argument.
bool parseFlags(int argc, char** argv, std::string& error);

}  // namespace host
